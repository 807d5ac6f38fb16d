/*
 * Tests for the record codecs: an additive checksum over the first 128 bytes except byte 3, a
 * 512-character text form using two characters per byte, standard base64 whose decoding never
 * writes past its output size, and the bit layouts of a minutia word and a singular-point entry.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "Record.h"
#include "SyntheticPrints.h"

namespace {

// Deterministic per seed. 256 bytes is twice the 128 the checksum covers, so bytes past the record
// exist to be flipped.
std::array<uint8_t, 256> RandomBytes(uint32_t seed) {
  std::mt19937 rng(seed);
  std::array<uint8_t, 256> bytes{};
  for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  return bytes;
}

// The checksum covers every byte of the record but itself, modulo 256.
TEST(Record, ChecksumIsTheSumOfEveryOtherByte) {
  for (uint32_t seed = 1; seed <= 50; ++seed) {
    auto bytes = RandomBytes(seed);
    // All 0xFF exercises wraparound: 127 * 255 = 32385, which is 129 mod 256.
    if (seed == 1) std::fill(bytes.begin(), bytes.end(), uint8_t{0xFF});
    unsigned expected = 0;
    for (size_t i = 0; i < zv::kTzRecordSize; ++i) {
      if (i != zv::tz::kChecksum) expected += bytes[i];
    }
    EXPECT_EQ(zv::TzRecordSum(bytes.data()), static_cast<uint8_t>(expected)) << seed;
    zv::WriteTzRecordSum(bytes.data());
    EXPECT_TRUE(zv::CheckTzRecordSum(bytes.data()));
    // Byte 100 lies inside the 128 checked bytes.
    bytes[100] ^= 1;
    EXPECT_FALSE(zv::CheckTzRecordSum(bytes.data()));
  }
}

TEST(Record, Text512RoundTripUsesOnlyThe16Characters) {
  const auto bytes = RandomBytes(1);
  std::string text(512, '\0');
  // Each byte becomes two characters, high nibble first, each 0x30 plus the nibble.
  zv::EncodeText512(bytes.data(), text.data(), 256);
  for (char c : text) ASSERT_TRUE(c >= 0x30 && c <= 0x3F) << c;
  std::array<uint8_t, 256> back{};
  ASSERT_EQ(zv::DecodeText512(text.data(), back.data(), 256), 0);
  EXPECT_EQ(back, bytes);
}

TEST(Record, Text512DecodingCases) {
  const struct {
    const char* text;
    int result;
    uint8_t value;
  } cases[] = {{"00", 0, 0x00}, {":?", 0, 0xAF}, {"?:", 0, 0xFA}, {"0A", -1, 0}, {"/0", -1, 0}, {"@0", -1, 0}};
  for (const auto& c : cases) {
    uint8_t out = 0;
    EXPECT_EQ(zv::DecodeText512(c.text, &out, 1), c.result) << c.text;
    if (c.result == 0) {
      EXPECT_EQ(out, c.value) << c.text;
    }
  }
}

TEST(Record, Text512StopsAtTheFirstBadCharacterKeepingEarlierBytes) {
  uint8_t out[3] = {7, 7, 7};
  // "12" decodes to 0x12 before 'x' fails. The second byte keeps its 7, so a byte is written only
  // when both of its characters are valid.
  EXPECT_EQ(zv::DecodeText512("12x456", out, 3), -1);
  EXPECT_EQ(out[0], 0x12);
  EXPECT_EQ(out[1], 7);
}

TEST(Record, Base64OfARecordIs344CharactersEndingInPadding) {
  const auto bytes = RandomBytes(2);
  char text[344];
  // 256 bytes fill 85 full groups plus one lone byte: 86 groups of 4 make 344 characters, with the
  // lone byte padded by "==". Output room of 343 returns 0.
  ASSERT_EQ(zv::EncodeRecordBase64(bytes.data(), 256, text, sizeof(text)), 344u);
  EXPECT_EQ(std::string(text + 342, 2), "==");
  std::array<uint8_t, 256> back{};
  ASSERT_EQ(zv::DecodeRecordBase64(text, 344, back.data(), back.size()), 256u);
  EXPECT_EQ(back, bytes);
  EXPECT_EQ(zv::EncodeRecordBase64(bytes.data(), 256, text, 343), 0u) << "too small a buffer writes nothing";
}

TEST(Record, Base64MatchesTheStandardAlphabet) {
  const struct {
    const char* plain;
    const char* encoded;
  } cases[] = {{"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xfb\xff", "+/8="}};
  for (const auto& c : cases) {
    const size_t n = std::strlen(c.plain);
    char out[16] = {};
    ASSERT_EQ(zv::EncodeRecordBase64(reinterpret_cast<const uint8_t*>(c.plain), n, out, sizeof(out)),
              std::strlen(c.encoded));
    EXPECT_STREQ(out, c.encoded);
    uint8_t back[16] = {};
    ASSERT_EQ(zv::DecodeRecordBase64(c.encoded, std::strlen(c.encoded), back, sizeof(back)), n);
    EXPECT_EQ(std::memcmp(back, c.plain, n), 0);
  }
}

TEST(Record, Base64DecodingRefusals) {
  uint8_t out[8];
  EXPECT_EQ(zv::DecodeRecordBase64("Zm9", 3, out, sizeof(out)), 0u) << "length not a multiple of 4";
  EXPECT_EQ(zv::DecodeRecordBase64("Z=mv", 4, out, sizeof(out)), 0u) << "padding inside";
  EXPECT_EQ(zv::DecodeRecordBase64("Zm=v", 4, out, sizeof(out)), 0u) << "a lone padding before the end";
  // The embedded NUL sits where padding or a symbol is required, so the input counts as cut short.
  EXPECT_EQ(zv::DecodeRecordBase64(std::string("Zm=\0", 4).data(), 4, out, sizeof(out)), 0u) << "cut short";
  EXPECT_EQ(zv::DecodeRecordBase64("Zm.v", 4, out, sizeof(out)), 0u) << "outside the alphabet";
  // Empty input decodes to nothing and returns 0.
  EXPECT_EQ(zv::DecodeRecordBase64("", 0, out, sizeof(out)), 0u);
}

// A 344-character text without padding would give 258 bytes: refused before
// anything is written past the 256-byte record.
TEST(Record, Base64DecodingIsBoundedByTheOutput) {
  // 86 unpadded groups would decode to 258 bytes. With room for 256 the decode is refused and
  // bytes 256 and 257 stay 0xEE; with room for 258 it succeeds.
  const std::string text(344, 'A');
  uint8_t out[260];
  std::memset(out, 0xEE, sizeof(out));
  EXPECT_EQ(zv::DecodeRecordBase64(text.data(), text.size(), out, 256), 0u);
  EXPECT_EQ(out[256], 0xEE);
  EXPECT_EQ(out[257], 0xEE);
  EXPECT_EQ(zv::DecodeRecordBase64(text.data(), text.size(), out, 258), 258u);
}

TEST(Record, ChecksumCoversEveryByteButItself) {
  auto record = RandomBytes(3);
  zv::WriteTzRecordSum(record.data());
  EXPECT_TRUE(zv::CheckTzRecordSum(record.data()));
  uint8_t sum = 0;
  // The sum runs over bytes 0..127, skipping byte 3.
  for (size_t i = 0; i < 128; ++i) sum = static_cast<uint8_t>(sum + (i == 3 ? 0 : record[i]));
  EXPECT_EQ(record[3], sum);
  record[200] ^= 0xFF;  // beyond the record: not covered
  EXPECT_TRUE(zv::CheckTzRecordSum(record.data()));
  record[127] ^= 1;
  EXPECT_FALSE(zv::CheckTzRecordSum(record.data()));
}

TEST(Record, MinutiaWordLayout) {
  zv::MinutiaWordFields f;
  f.x = 100;
  f.y = 143;
  f.typeBit = 1;
  f.qualityStep = 6;
  f.roughnessStep = 4;
  f.direction = 359;
  const uint32_t word = zv::PackMinutiaWord(f);
  // From high bits to low: x in bits 24..31, y in 16..23, type in 15, quality step in 12..14,
  // roughness step in 9..11, and direction in 0..8, nine bits so 359 fits.
  EXPECT_EQ(word, (100u << 24) | (143u << 16) | (1u << 15) | (6u << 12) | (4u << 9) | 359u);
  uint8_t record[128] = {};
  // Slot k starts at byte 20 + 4k, so slot 26 is bytes 124..127, stored big-endian.
  zv::WriteMinutiaWord(record, 26, word);
  EXPECT_EQ(record[124], 100);  // big-endian in the last slot
  EXPECT_EQ(record[127], 359 & 0xFF);
  EXPECT_EQ(zv::ReadMinutiaWord(record, 26), word);
  const auto back = zv::UnpackMinutiaWord(word);
  EXPECT_EQ(back.x, 100);
  EXPECT_EQ(back.y, 143);
  EXPECT_EQ(back.typeBit, 1);
  EXPECT_EQ(back.qualityStep, 6);
  EXPECT_EQ(back.roughnessStep, 4);
  EXPECT_EQ(back.direction, 359);
}

TEST(Record, SingularPointEntryLayout) {
  uint8_t entry[3];
  zv::PackSingularPoint({42, 70, 9, 16}, entry);
  EXPECT_EQ(entry[0], 42);
  EXPECT_EQ(entry[1], 70);
  // Bytes are x, y, then reliability in the high nibble (9 * 16). The low nibble is 15 for
  // direction code 16.
  EXPECT_EQ(entry[2], 9 * 16 + 15);
  const auto back = zv::UnpackSingularPoint(entry);
  EXPECT_EQ(back.reliability, 9);
  EXPECT_EQ(back.directionCode, 16);
}

}  // namespace
