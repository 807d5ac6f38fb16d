#pragma once
// Where a decoder puts a picture: a new colour, grey or alpha image, made once
// the decoder knows the size, filled row by row (rows counted from the top).
// When the decoder's pixels are already in the target's layout it writes
// straight into the image; otherwise it writes into a scratch row that is
// converted on commit:
//   to grey:   Y = (76 R + 150 G + 30 B) >> 8
//   to colour: grey to B = G = R; alpha composed over black
//   to alpha:  straight alpha kept; pictures without alpha become opaque
#include <cstdint>
#include <vector>

#include "core/image/ImageRecord.h"

namespace tq {

enum class PixelLayout { kGrey8, kBgr24, kRgb24, kBgra32, kRgba32 };

int32_t BytesPerPixel(PixelLayout layout);
bool HasAlpha(PixelLayout layout);

// Resolution of a file as the image keeps it. Pixels per metre (or per
// centimetre) are converted with rounding, so a resolution written as whole
// dots per inch reads back unchanged; dots per inch given as a fraction are
// truncated. A missing or unusable value gives 96.
int32_t DpiFromPerMetre(double perMetre);
int32_t DpiFromPerInch(double perInch);

// Largest picture a decoder accepts, in pixels; larger claims give 5 before
// any pixel memory is taken. Fuzzers lower it to keep runs small.
int64_t DecodePixelLimit();
void SetDecodePixelLimit(int64_t pixels);

// What Begin() of a header-only target gives once the decoder has read a
// header it would go on from; decoders hand it back as it is.
constexpr TqResult kHeaderAccepted = -1;

class PictureTarget {
 public:
  // `type`: 0 automatic, 1 colour, 2 grey (colour or grey image);
  // ignored for an alpha target.
  static PictureTarget ForImage(int32_t type);
  static PictureTarget ForAlphaImage();
  // An existing image of a fixed size (camera frames): Begin() checks it.
  static PictureTarget Into(TqImageRec& image);
  // No image: Begin() checks the size and stops the decoder with
  // kHeaderAccepted, so only the header is read.
  static PictureTarget ForHeader();
  ~PictureTarget();
  PictureTarget(PictureTarget&& other) noexcept;
  PictureTarget& operator=(PictureTarget&&) = delete;

  // Makes the image. `autoType` is what the picture is by the automatic
  // rule (1 or 2). 5: size not positive or above the limit; 3/7 as image
  // creation (3 for a fixed target of another size).
  TqResult Begin(int32_t width, int32_t height, PixelLayout source, int32_t autoType, int32_t xDpi, int32_t yDpi);

  // Row y (0 = top) to receive width pixels in the source layout.
  uint8_t* Row(int32_t y);
  // Converts the row into the image when Row() gave scratch memory.
  void Commit(int32_t y);
  // Writes a whole row given in the source layout.
  void Put(int32_t y, const uint8_t* pixels);
  // True when Row() is the image's own memory.
  bool Direct() const { return direct_; }

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  PixelLayout Source() const { return source_; }

  // Hands the finished image over; the target forgets it.
  TqImageRec* TakeImage();
  TqAlphaImageRec* TakeAlphaImage();

 private:
  PictureTarget() = default;
  uint8_t* TargetRow(int32_t y) const;
  void Convert(const uint8_t* from, int32_t y);

  int32_t requestedType_ = 0;
  bool alpha_ = false;
  bool headerOnly_ = false;
  TqImageRec* fixed_ = nullptr;
  TqImageRec* image_ = nullptr;
  TqAlphaImageRec* alphaImage_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  PixelLayout source_ = PixelLayout::kBgr24;
  bool direct_ = false;
  std::vector<uint8_t> scratch_;
};

}  // namespace tq
