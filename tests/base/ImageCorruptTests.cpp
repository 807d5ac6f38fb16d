// Damaged and cut-short files of every format: refused with 5, never a crash
// (the suite also runs under AddressSanitizer), and a deterministic run of
// mutated samples through the entry the fuzzer uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Image/document/ImageDocument.h"
#include "Image/files/ImageCodec.h"
#include "TqBase.h"
#include "base/ImageTestSupport.h"
#include "base/SdkFixture.h"
#include "fuzz/DecodeFuzzEntry.h"

namespace {

using namespace imgtest;

// One format and pixel type to encode and then damage.
struct Sample {
  const char* name;
  tq::ImageFormat format;
  int type;
};

// Colour and grey for each of five formats, ten samples in all.
const Sample kSamples[] = {
    {"bmp", tq::ImageFormat::kBmp, TQ_IMAGE_COLOR}, {"bmp grey", tq::ImageFormat::kBmp, TQ_IMAGE_GRAY},
    {"jpeg", tq::ImageFormat::kJpeg, TQ_IMAGE_COLOR}, {"jpeg grey", tq::ImageFormat::kJpeg, TQ_IMAGE_GRAY},
    {"png", tq::ImageFormat::kPng, TQ_IMAGE_COLOR}, {"png grey", tq::ImageFormat::kPng, TQ_IMAGE_GRAY},
    {"tiff", tq::ImageFormat::kTiff, TQ_IMAGE_COLOR}, {"tiff grey", tq::ImageFormat::kTiff, TQ_IMAGE_GRAY},
    {"gif", tq::ImageFormat::kGif, TQ_IMAGE_COLOR}, {"gif grey", tq::ImageFormat::kGif, TQ_IMAGE_GRAY},
};

// EXPECT because the function returns a value; a failed encode gives empty bytes.
std::vector<uint8_t> Encoded(const Sample& sample) {
  Image picture = MakeCoded(37, 23, sample.type);
  std::vector<uint8_t> bytes;
  EXPECT_EQ(tq::EncodeImageMemory(*picture, sample.format, 90, bytes), TQ_OK);
  return bytes;
}

// Decodes with automatic type, deletes what was made and keeps only the result code.
TqResult Decode(const std::vector<uint8_t>& bytes) {
  TqImageRec* image = nullptr;
  const TqResult result = tq::DecodeImageMemory(bytes, TQ_IMAGE_AUTO, &image);
  tq::DeleteImageRecord(image);
  return result;
}

class CorruptImages : public SdkTest {};

TEST_F(CorruptImages, CutShortFilesAreNotDecodable) {
  for (const Sample& sample : kSamples) {
    const std::vector<uint8_t> whole = Encoded(sample);
    // The whole file must decode first, so each failure below comes from the cut.
    ASSERT_EQ(Decode(whole), TQ_OK) << sample.name;
    for (double share : {0.1, 0.5, 0.9}) {
      // The length is rounded down: 1000 bytes give cuts of 100, 500 and 900.
      const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() * share));
      EXPECT_EQ(Decode(cut), TQ_E_NOT_DECODABLE) << sample.name << " cut at " << share;
    }
    // Through a file as well.
    const std::string path = NarrowTestPath("cut");
    // Half the file goes through the public file loader as well.
    WriteFile(path, std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2));
    TqImage image = nullptr;
    EXPECT_EQ(TqLoadImage(TestPath("cut").c_str(), TQ_IMAGE_AUTO, &image), TQ_E_NOT_DECODABLE) << sample.name;
    EXPECT_EQ(image, nullptr);
  }
}

struct Damage {
  const char* what;
  tq::ImageFormat format;
  std::function<void(std::vector<uint8_t>&)> apply;
  // False for damage past the header: the reader may then open the file, but loading its page must
  // fail.
  bool inHeader = true;  // the page reader refuses it at open
};

// Little-endian: 0x11223344 at 10 puts 44 33 22 11 in bytes 10 to 13.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Position of the first match; a missing pattern is recorded as a failure.
size_t Find(const std::vector<uint8_t>& bytes, std::initializer_list<uint8_t> pattern) {
  const auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
  EXPECT_NE(at, bytes.end());
  return static_cast<size_t>(at - bytes.begin());
}

TEST_F(CorruptImages, DamagedHeadersAreNotDecodable) {
  const Damage damages[] = {
      {"bmp header size", tq::ImageFormat::kBmp, [](auto& b) { Put32(b, 14, 7); }},
      {"bmp bit count", tq::ImageFormat::kBmp, [](auto& b) { b[28] = 13; }},
      {"bmp huge width", tq::ImageFormat::kBmp, [](auto& b) { Put32(b, 18, 0x7fffffff); }},
      {"bmp pixels beyond the end", tq::ImageFormat::kBmp, [](auto& b) { Put32(b, 10, 0x7ffffff0); }},
      {"bmp height of INT32_MIN", tq::ImageFormat::kBmp, [](auto& b) { Put32(b, 22, 0x80000000u); }},
      {"jpeg no components", tq::ImageFormat::kJpeg, [](auto& b) { b[Find(b, {0xff, 0xc0}) + 9] = 0; }},
      {"jpeg zero height", tq::ImageFormat::kJpeg,
       [](auto& b) { b[Find(b, {0xff, 0xc0}) + 5] = 0, b[Find(b, {0xff, 0xc0}) + 6] = 0; }},
      {"png IHDR checksum", tq::ImageFormat::kPng, [](auto& b) { b[16] ^= 0x40; }},
      {"png data checksum", tq::ImageFormat::kPng, [](auto& b) { b[Find(b, {'I', 'D', 'A', 'T'}) + 6] ^= 1; },
       false},
      {"tiff directory beyond the end", tq::ImageFormat::kTiff, [](auto& b) { Put32(b, 4, 0x7ffffff0); }},
      {"tiff byte order", tq::ImageFormat::kTiff, [](auto& b) { b[0] = 'M', b[1] = 'M'; }},
      {"gif frame of no width", tq::ImageFormat::kGif,
       [](auto& b) { b[Find(b, {0x2c, 0, 0, 0, 0}) + 5] = 0, b[Find(b, {0x2c, 0, 0, 0, 0}) + 6] = 0; }},
  };
  for (const Damage& damage : damages) {
    // A fresh encode for each damage, so damages never add up.
    Image picture = MakeCoded(37, 23, TQ_IMAGE_COLOR);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(tq::EncodeImageMemory(*picture, damage.format, 90, bytes), TQ_OK);
    damage.apply(bytes);
    EXPECT_EQ(Decode(bytes), TQ_E_NOT_DECODABLE) << damage.what;
    TqImageReaderRec* reader = nullptr;
    const TqResult opened = tq::OpenImageReaderBytes(bytes, &reader);
    if (damage.inHeader) {
      EXPECT_EQ(opened, TQ_E_NOT_DECODABLE) << damage.what << ": the reader opens it";
    } else if (opened == TQ_OK) {
      TqImageRec* page = nullptr;
      EXPECT_EQ(tq::LoadImageReaderPage(*reader, 0, TQ_IMAGE_AUTO, &page), TQ_E_NOT_DECODABLE) << damage.what;
    }
    // `reader` is null when the open failed, and deleting a null pointer does nothing.
    delete reader;
  }
  // Format signatures with nothing after them, an empty buffer and a PDF signature: each must be
  // refused both by the decoder and by the page reader.
  for (const std::vector<uint8_t>& stub :
       {std::vector<uint8_t>{'B', 'M'}, std::vector<uint8_t>{0xff, 0xd8, 0xff}, std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a'},
        std::vector<uint8_t>{'I', 'I', 42, 0}, std::vector<uint8_t>{0x89, 'P', 'N', 'G', 13, 10, 26, 10},
        std::vector<uint8_t>{}, std::vector<uint8_t>{'%', 'P', 'D', 'F'}}) {
    EXPECT_EQ(Decode(stub), TQ_E_NOT_DECODABLE) << stub.size();
    TqImageReaderRec* reader = nullptr;
    EXPECT_EQ(tq::OpenImageReaderBytes(stub, &reader), TQ_E_NOT_DECODABLE) << stub.size();
  }
}

// A small deterministic generator, so every run mutates the same way.
struct Lcg {
  uint64_t state;
  uint32_t Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // Keeps the top 31 bits of the state.
    return static_cast<uint32_t>(state >> 33);
  }
};

TEST_F(CorruptImages, MutatedSamplesThroughTheFuzzEntry) {
  Lcg random{20240611};
  for (const Sample& sample : kSamples) {
    const std::vector<uint8_t> whole = Encoded(sample);
    // The step is 1 + size/64: 1000 bytes give a step of 16 and 63 prefixes from 0 to 992, the
    // empty one included.
    for (size_t length = 0; length < whole.size(); length += 1 + whole.size() / 64)
      EXPECT_TRUE(imgfuzz::DecodeEverything(whole.data(), length)) << sample.name << " cut at " << length;
    // Each of the 150 rounds starts from the unmutated bytes.
    for (int round = 0; round < 150; ++round) {
      std::vector<uint8_t> mutated = whole;
      // One to four bytes are overwritten per round.
      const int flips = 1 + static_cast<int>(random.Next() % 4);
      for (int i = 0; i < flips; ++i) {
        const size_t at = random.Next() % mutated.size();
        // Headers are where parsers go wrong: favour the first bytes.
        const size_t where = random.Next() % 2 ? at % std::min<size_t>(mutated.size(), 64) : at;
        // The new byte may equal the old one.
        mutated[where] = static_cast<uint8_t>(random.Next());
      }
      EXPECT_TRUE(imgfuzz::DecodeEverything(mutated.data(), mutated.size())) << sample.name << " round " << round;
    }
  }
}

}  // namespace
