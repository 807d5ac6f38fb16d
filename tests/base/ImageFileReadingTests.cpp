// JPEG and BMP files are decoded as they are read rather than read whole
// first: every kind of such file, whole or cut short, gives what the same
// bytes give in memory (result, type, size, resolution and every pixel).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Image/files/ImageCodec.h"
#include "base/ImageTestSupport.h"
#include "base/SdkFixture.h"

namespace {

using namespace imgtest;

// Pixels that compress badly, so encoded pictures outgrow the bytes a file
// reader keeps from the start of the file.
Image Noisy(int width, int height, int type) {
  Image image = MakeImage(width, height, type, 300, 150);
  uint32_t state = 12345;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = tq::PictureRow(*image, y);
    for (int i = 0; i < width * tq::BytesPerPixel(*image); ++i) {
      state = state * 1103515245u + 12345u;
      row[i] = static_cast<uint8_t>(state >> 16);
    }
  }
  return image;
}

std::vector<uint8_t> Encoded(const TqImageRec& image, tq::ImageFormat format, int quality = 95) {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(tq::EncodeImageMemory(image, format, quality, bytes), TQ_OK);
  return bytes;
}

void Put(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A BMP with a plain info header. `rows` are the stored rows, top of the
// picture first, unpadded; `gap` spare bytes lie between the palette and the
// pixels. With `compression` set, `rows` holds the coded data as one row.
std::vector<uint8_t> Bmp(int width, int height, int bits, bool topDown, const std::vector<uint8_t>& palette,
                         const std::vector<std::vector<uint8_t>>& rows, size_t gap = 0, uint32_t compression = 0) {
  const size_t pixelOffset = 14 + 40 + palette.size() + gap;
  std::vector<uint8_t> file(pixelOffset, 0);
  file[0] = 'B', file[1] = 'M';
  Put(file, 10, static_cast<uint32_t>(pixelOffset), 4);
  Put(file, 14, 40, 4);
  Put(file, 18, static_cast<uint32_t>(width), 4);
  Put(file, 22, static_cast<uint32_t>(topDown ? -height : height), 4);
  Put(file, 26, 1, 2);
  Put(file, 28, static_cast<uint32_t>(bits), 2);
  Put(file, 30, compression, 4);
  Put(file, 38, 2835, 4), Put(file, 42, 5906, 4);  // 72 and 150 dpi
  Put(file, 46, static_cast<uint32_t>(palette.size() / 4), 4);
  std::copy(palette.begin(), palette.end(), file.begin() + 54);
  const size_t stride = compression ? 0 : ((static_cast<size_t>(bits) * width + 31) / 32) * 4;
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::vector<uint8_t>& row = rows[topDown || compression ? i : rows.size() - 1 - i];
    file.insert(file.end(), row.begin(), row.end());
    file.resize(file.size() + (stride > row.size() ? stride - row.size() : 0), 0);
  }
  Put(file, 2, static_cast<uint32_t>(file.size()), 4);
  return file;
}

// Stored rows of `width` pixels of `bytes` each, from a counter.
std::vector<std::vector<uint8_t>> CountedRows(int width, int height, int bytes) {
  std::vector<std::vector<uint8_t>> rows(height);
  for (int y = 0; y < height; ++y)
    for (int i = 0; i < width * bytes; ++i) rows[y].push_back(static_cast<uint8_t>(i * 7 + y * 3));
  return rows;
}

std::vector<uint8_t> Palette(int entries) {
  std::vector<uint8_t> palette;
  for (int i = 0; i < entries; ++i)
    palette.insert(palette.end(), {static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i * 8),
                                   static_cast<uint8_t>(i * 3), 0});
  return palette;
}

template <typename Record>
void ExpectSame(const Record& fromFile, const Record& fromMemory) {
  EXPECT_EQ(fromFile.width, fromMemory.width);
  EXPECT_EQ(fromFile.height, fromMemory.height);
  EXPECT_EQ(fromFile.xDpi, fromMemory.xDpi);
  EXPECT_EQ(fromFile.yDpi, fromMemory.yDpi);
  EXPECT_TRUE(Pixels(fromFile) == Pixels(fromMemory));
}

// Decodes `bytes` from memory and from a file, as every image type and as
// an alpha image, and compares.
void ExpectFileDecodesAsMemory(const std::vector<uint8_t>& bytes) {
  WriteFile(NarrowTestPath("picture"), bytes);
  const std::wstring path = TestPath("picture");
  for (int type : {TQ_IMAGE_AUTO, TQ_IMAGE_COLOR, TQ_IMAGE_GRAY}) {
    SCOPED_TRACE("type " + std::to_string(type));
    TqImageRec *fromFile = nullptr, *fromMemory = nullptr;
    const TqResult memoryResult = tq::DecodeImageMemory(bytes, type, &fromMemory);
    const Image ownedMemory(fromMemory);
    ASSERT_EQ(tq::DecodeImageFile(path.c_str(), type, &fromFile), memoryResult);
    const Image ownedFile(fromFile);
    if (memoryResult != TQ_OK) continue;
    EXPECT_EQ(fromFile->type, fromMemory->type);
    ExpectSame(*fromFile, *fromMemory);
  }
  TqAlphaImageRec *fromFile = nullptr, *fromMemory = nullptr;
  const TqResult memoryResult = tq::DecodeAlphaImageMemory(bytes, &fromMemory);
  const AlphaImage ownedMemory(fromMemory);
  ASSERT_EQ(tq::DecodeAlphaImageFile(path.c_str(), &fromFile), memoryResult);
  const AlphaImage ownedFile(fromFile);
  if (memoryResult == TQ_OK) ExpectSame(*fromFile, *fromMemory);
}

class ImageFileReading : public SdkTest {};

TEST_F(ImageFileReading, JpegAndBmpFilesWholeOrCutShortDecodeAsTheSameBytesInMemory) {
  const Image colour = Noisy(400, 300, TQ_IMAGE_COLOR), grey = Noisy(400, 300, TQ_IMAGE_GRAY);
  const std::vector<uint8_t> rle8 = {4, 1, 0, 2, 1, 3, 0, 0, 3, 2, 0, 0, 0, 1};
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"jpeg colour", Encoded(*colour, tq::ImageFormat::kJpeg)},
      {"jpeg grey", Encoded(*grey, tq::ImageFormat::kJpeg)},
      {"bmp 24 bits, bottom row first", Encoded(*colour, tq::ImageFormat::kBmp)},
      {"bmp 8-bit greys", Encoded(*grey, tq::ImageFormat::kBmp)},
      {"bmp 24 bits, top row first", Bmp(301, 250, 24, true, {}, CountedRows(301, 250, 3))},
      {"bmp pixels 100 KiB after the header", Bmp(301, 250, 24, false, {}, CountedRows(301, 250, 3), 100 * 1024)},
      {"bmp 32 bits", Bmp(33, 9, 32, false, {}, CountedRows(33, 9, 4))},
      {"bmp 16 bits", Bmp(33, 9, 16, true, {}, CountedRows(33, 9, 2))},
      {"bmp 4-bit palette", Bmp(33, 9, 4, false, Palette(16), CountedRows(17, 9, 1))},
      {"bmp run-length", Bmp(6, 3, 8, false, Palette(4), {rle8}, 0, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TqImageRec* whole = nullptr;
    ASSERT_EQ(tq::DecodeImageMemory(c.bytes, TQ_IMAGE_AUTO, &whole), TQ_OK);
    tq::DeleteImageRecord(whole);
    ExpectFileDecodesAsMemory(c.bytes);
    // Cut in the middle and by its last byte.
    ExpectFileDecodesAsMemory(std::vector<uint8_t>(c.bytes.begin(), c.bytes.begin() + c.bytes.size() / 2));
    ExpectFileDecodesAsMemory(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end() - 1));
  }
  EXPECT_GT(Encoded(*grey, tq::ImageFormat::kJpeg).size(), 64u * 1024) << "the file is read in more than one piece";
}

}  // namespace
