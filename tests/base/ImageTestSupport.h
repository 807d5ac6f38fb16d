#pragma once
// Fixtures for the image file and pixel operation tests: pictures whose every
// pixel tells where it came from, and comparisons in picture coordinates.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/image/ImageRecord.h"

namespace imgtest {

struct ImageDeleter {
  void operator()(TqImageRec* image) const { tq::DeleteImageRecord(image); }
  void operator()(TqAlphaImageRec* image) const { tq::DeleteImageRecord(image); }
};
using Image = std::unique_ptr<TqImageRec, ImageDeleter>;
using AlphaImage = std::unique_ptr<TqAlphaImageRec, ImageDeleter>;

// Colour: B = x, G = y, R = 7x + 13y (mod 256); grey: 3x + 5y (mod 256). With
// sizes below 256 no two pixels of a row or column are alike.
inline uint8_t CodedGrey(int x, int y) { return static_cast<uint8_t>(3 * x + 5 * y); }
inline void CodedColour(int x, int y, uint8_t* bgr) {
  bgr[0] = static_cast<uint8_t>(x);
  bgr[1] = static_cast<uint8_t>(y);
  bgr[2] = static_cast<uint8_t>(7 * x + 13 * y);
}

inline Image MakeImage(int width, int height, int type, int xDpi = 96, int yDpi = 96) {
  TqImageRec* record = nullptr;
  EXPECT_EQ(tq::CreateImageRecord(width, height, type, xDpi, yDpi, &record), TQ_OK);
  return Image(record);
}

inline Image MakeCoded(int width, int height, int type) {
  Image image = MakeImage(width, height, type);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = tq::PictureRow(*image, y);
    for (int x = 0; x < width; ++x) {
      if (type == TQ_IMAGE_GRAY)
        row[x] = CodedGrey(x, y);
      else
        CodedColour(x, y, row + 3 * x);
    }
  }
  return image;
}

// Fills every byte with a value of its own.
inline void FillPattern(TqImageRec& image, uint8_t seed) {
  for (int y = 0; y < image.height; ++y) {
    uint8_t* row = tq::PictureRow(image, y);
    for (int i = 0; i < image.width * tq::BytesPerPixel(image); ++i)
      row[i] = static_cast<uint8_t>(seed + i * 31 + y * 17);
  }
}

inline const uint8_t* Pixel(const TqImageRec& image, int x, int y) {
  return tq::PictureRow(image, y) + x * tq::BytesPerPixel(image);
}

// The pixel bytes of the whole picture, rows top-down, padding left out.
template <typename Record>
std::vector<uint8_t> Pixels(const Record& image) {
  std::vector<uint8_t> out;
  const int bytes = image.width * tq::BytesPerPixel(image);
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* row = tq::PictureRow(image, y);
    out.insert(out.end(), row, row + bytes);
  }
  return out;
}

// A wide path inside the test's private folder.
std::wstring TestPath(const std::string& name);
std::string NarrowTestPath(const std::string& name);
std::vector<uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace imgtest
