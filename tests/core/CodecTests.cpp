// Base64, DES and MD5 through their exports, against published answers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TqBase.h"
#include "base/SdkFixture.h"

namespace {

// Runs each codec test inside the SDK set up by SdkTest.
class Codecs : public SdkTest {};

std::vector<uint8_t> Hex(const char* text) {
  std::vector<uint8_t> bytes;
  // Reads two hex digits at a time and drops a trailing odd digit: "0A1" gives {0x0A}.
  for (size_t i = 0; text[i] && text[i + 1]; i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(text + i, 2), nullptr, 16)));
  return bytes;
}

uint8_t Reversed(uint8_t b) {
  uint8_t r = 0;
  // Bit i moves to bit 7 - i: 0x01 becomes 0x80, and 0x0E (00001110) becomes 0x70 (01110000).
  for (int i = 0; i < 8; ++i) r |= static_cast<uint8_t>(((b >> i) & 1) << (7 - i));
  return r;
}

std::vector<uint8_t> Reversed(std::vector<uint8_t> bytes) {
  for (uint8_t& b : bytes) b = Reversed(b);
  return bytes;
}

TEST_F(Codecs, Base64EncodesPublishedAnswers) {
  struct Case {
    std::string data, text;
  };
  const Case cases[] = {{"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}, {"foobar", "Zm9vYmFy"},
                        {"fooba", "Zm9vYmE="}, {"foob", "Zm9vYg=="}, {std::string("\xfb\xff\xbf", 3), "+/+/"}};
  for (const Case& c : cases) {
    uint32_t length = 0;
    // With a null output the call only reports the text length.
    ASSERT_EQ(TqBase64Encode(c.data.data(), c.data.size(), nullptr, &length), TQ_OK);
    EXPECT_EQ(length, c.text.size()) << c.data;
    // Two '#' guard bytes past the text show the encoder writes exactly length bytes and no
    // terminator.
    std::string text(length + 2, '#');
    ASSERT_EQ(TqBase64Encode(c.data.data(), c.data.size(), text.data(), nullptr), TQ_OK);
    EXPECT_EQ(text, c.text + "##") << "exactly the text, no terminator";
  }
  uint32_t length = 7;
  EXPECT_EQ(TqBase64Encode("abc", 0, nullptr, &length), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqBase64Encode(nullptr, 3, nullptr, &length), TQ_E_BAD_ARGUMENT);
  // The refused calls leave length at its earlier value.
  EXPECT_EQ(length, 7u);
}

TEST_F(Codecs, Base64DecodesPaddedAndUnpaddedText) {
  struct Case {
    std::string text, data;
  };
  // Unpadded text decodes like padded text; "Y", "Y===", "YQ=x" and "=QAA" each decode to no bytes
  // with TQ_OK.
  const Case cases[] = {{"YWJj", "abc"},      {"YWI=", "ab"},      {"YQ==", "a"},   {"YWI", "ab"},
                        {"YQ", "a"},          {"Y", ""},           {"Y===", ""},    {"YQ=x", ""},
                        {"=QAA", ""},         {"Zm9vYmFy", "foobar"}, {"Zm9vYmE", "fooba"}, {"+/+/", "\xfb\xff\xbf"}};
  for (const Case& c : cases) {
    // Starts at 99 so the reported length must overwrite it.
    uint32_t length = 99;
    ASSERT_EQ(TqBase64Decode(c.text.data(), c.text.size(), nullptr, &length), TQ_OK);
    EXPECT_EQ(length, c.data.size()) << c.text;
    // One guard byte past the data shows the decoder writes no more than length bytes.
    std::string data(length + 1, '#');
    ASSERT_EQ(TqBase64Decode(c.text.data(), c.text.size(), data.data(), &length), TQ_OK);
    EXPECT_EQ(data, c.data + "#") << c.text;
  }
  EXPECT_EQ(TqBase64Decode("YQ==", 0, nullptr, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqBase64Decode(nullptr, 4, nullptr, nullptr), TQ_E_BAD_ARGUMENT);
}

TEST_F(Codecs, Base64RoundTripsEveryByteValueAtEveryTailLength) {
  std::vector<uint8_t> data(256);
  // Since 7 is odd, i * 7 + 3 modulo 256 hits every byte value exactly once across the 256
  // entries.
  for (int i = 0; i < 256; ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
  // The sizes leave tails of 1, 2 and 0 bytes after whole groups of three (sizes 1, 2, 3), and 2,
  // 0 and 1 (sizes 254, 255, 256).
  for (size_t size : {1u, 2u, 3u, 254u, 255u, 256u}) {
    uint32_t textLength = 0;
    ASSERT_EQ(TqBase64Encode(data.data(), size, nullptr, &textLength), TQ_OK);
    std::string text(textLength, '\0');
    ASSERT_EQ(TqBase64Encode(data.data(), size, text.data(), nullptr), TQ_OK);
    // Three spare bytes leave room should the decoder write a partial group past size.
    std::vector<uint8_t> back(size + 3);
    uint32_t backLength = 0;
    ASSERT_EQ(TqBase64Decode(text.data(), textLength, back.data(), &backLength), TQ_OK);
    ASSERT_EQ(backLength, size);
    EXPECT_EQ(0, std::memcmp(back.data(), data.data(), size)) << size;
  }
}

// Standard DES answers (key, plain, cipher); this SDK's DES is standard DES
// with the bits of every byte reversed on the way in and out.
struct DesAnswer {
  const char *key, *plain, *cipher;
};
// Each key, plain and cipher is 16 hex digits, one 8-byte block.
const DesAnswer kStandardDes[] = {
    {"0000000000000000", "0000000000000000", "8CA64DE9C1B123A7"},
    {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
    {"0E329232EA6D0D73", "8787878787878787", "0000000000000000"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "7359B2163E4EDC58"},
    {"3000000000000000", "1000000000000001", "958E6E627A05557B"},
    {"0123456789ABCDEF", "1111111111111111", "17668DFC7292532D"},
};

TEST_F(Codecs, DesIsStandardDesWithEveryByteBitReversed) {
  for (const DesAnswer& answer : kStandardDes) {
    // Key, plain text and the expected cipher are all bit-reversed byte by byte before they meet
    // the SDK.
    const std::vector<uint8_t> key = Reversed(Hex(answer.key));
    std::vector<uint8_t> block = Reversed(Hex(answer.plain));
    ASSERT_EQ(TqDesEncrypt(block.data(), 8, key.data()), TQ_OK);
    EXPECT_EQ(block, Reversed(Hex(answer.cipher))) << answer.key << " " << answer.plain;
    ASSERT_EQ(TqDesDecrypt(block.data(), 8, key.data()), TQ_OK);
    EXPECT_EQ(block, Reversed(Hex(answer.plain)));
  }
  // The bits PC-1 leaves out are the top bit of each key byte here.
  std::vector<uint8_t> zero(8, 0), withTopBits(8, 0);
  const std::vector<uint8_t> topBits(8, 0x80);
  // A zero key and a key of eight 0x80 bytes encrypt the zero block alike.
  ASSERT_EQ(TqDesEncrypt(zero.data(), 8, std::vector<uint8_t>(8, 0).data()), TQ_OK);
  ASSERT_EQ(TqDesEncrypt(withTopBits.data(), 8, topBits.data()), TQ_OK);
  EXPECT_EQ(zero, withTopBits);
}

TEST_F(Codecs, DesWorksOnIndependentBlocksAndRoundTripsEveryLength) {
  const uint8_t key[8] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
  // Two equal 8-byte blocks must encrypt to equal halves and differ from the input.
  std::vector<uint8_t> twoEqual(16, 0x42);
  ASSERT_EQ(TqDesEncrypt(twoEqual.data(), 16, key), TQ_OK);
  EXPECT_EQ(0, std::memcmp(twoEqual.data(), twoEqual.data() + 8, 8)) << "ECB: no chaining";
  EXPECT_NE(twoEqual[0], 0x42);

  // Lengths of 0 or not a multiple of 8 are refused and leave the data unchanged, 12 for example;
  // 16 is two blocks and round-trips.
  for (uint32_t length = 0; length <= 64; ++length) {
    // One byte past length serves as a guard that must stay unchanged.
    std::vector<uint8_t> data(length + 1);
    for (uint32_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + length);
    const std::vector<uint8_t> original = data;
    const TqResult encrypted = TqDesEncrypt(data.data(), length, key);
    if (length == 0 || length % 8 != 0) {
      EXPECT_EQ(encrypted, TQ_E_BAD_ARGUMENT) << length;
      EXPECT_EQ(TqDesDecrypt(data.data(), length, key), TQ_E_BAD_ARGUMENT) << length;
      EXPECT_EQ(data, original) << "unchanged at length " << length;
      continue;
    }
    ASSERT_EQ(encrypted, TQ_OK);
    EXPECT_NE(data, original);
    EXPECT_EQ(data[length], original[length]) << "nothing beyond the length";
    ASSERT_EQ(TqDesDecrypt(data.data(), length, key), TQ_OK);
    EXPECT_EQ(data, original) << length;
  }
  uint8_t block[8] = {};
  // A null key or a null data pointer is refused.
  EXPECT_EQ(TqDesEncrypt(block, 8, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqDesDecrypt(nullptr, 8, key), TQ_E_BAD_ARGUMENT);
}

TEST_F(Codecs, Md5GivesTheRfcTestSuiteDigests) {
  struct Case {
    std::string text;
    const char* digest;
  };
  const Case cases[] = {
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // Lengths around the padding boundary: 55 and 56 bytes.
      {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
      {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
  };
  for (const Case& c : cases) {
    uint8_t digest[16] = {};
    ASSERT_EQ(TqGenerateMd5(c.text.data(), c.text.size(), digest), TQ_OK);
    // The 32-digit digest text becomes 16 bytes through Hex and must equal the output.
    EXPECT_EQ(std::vector<uint8_t>(digest, digest + 16), Hex(c.digest)) << c.text;
  }
  uint8_t digest[16] = {};
  // Zero length is refused even with valid data, and a null digest pointer is refused too.
  EXPECT_EQ(TqGenerateMd5("abc", 0, digest), TQ_E_BAD_ARGUMENT) << "empty data cannot be digested";
  EXPECT_EQ(TqGenerateMd5("abc", 3, nullptr), TQ_E_BAD_ARGUMENT);
}

}  // namespace
