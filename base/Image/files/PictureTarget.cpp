/*
 * Receives decoded rows and places them in an image record. A decoder calls Begin with the picture
 * size, its pixel layout and dpi, then for each row either fills Row(y) and calls Commit(y), or
 * hands a finished row to Put. Begin creates or checks the destination chosen by the factory: a
 * new image of a requested type, a new alpha image, a caller's fixed image, or header only. When
 * source and destination layouts match, rows land in place; otherwise they pass through one
 * scratch row and are converted, with alpha flattened over black for colour and grey. Any image
 * the target created stays owned until TakeImage or TakeAlphaImage.
 */
#include "Image/files/PictureTarget.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "Image/ops/PixelFormulas.h"

namespace tq {
namespace {

// Shared by all decodes and read atomically; 2^28 pixels is, for example, 16384 x 16384.
std::atomic<int64_t> gPixelLimit{int64_t{1} << 28};

int32_t SanitiseDpi(double dpi) {
  // NaN, infinities and values outside 1 to a million become the default; others are truncated, so
  // 299.7 gives 299.
  if (!std::isfinite(dpi) || dpi < 1.0 || dpi > 1.0e6) return kDefaultDpi;
  return static_cast<int32_t>(dpi);
}

// Channel offsets of B, G, R, A in a source layout (A < 0: none).
struct Channels {
  // b, g, r and a are byte offsets within one pixel and size is its byte count; grey uses offset 0
  // for all three.
  int b, g, r, a, size;
};
Channels ChannelsOf(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::kGrey8: return {0, 0, 0, -1, 1};
    case PixelLayout::kBgr24: return {0, 1, 2, -1, 3};
    case PixelLayout::kRgb24: return {2, 1, 0, -1, 3};
    case PixelLayout::kBgra32: return {0, 1, 2, 3, 4};
    case PixelLayout::kRgba32: return {2, 1, 0, 3, 4};
  }
  // Reached only for a value outside the enumeration, which is treated as grey.
  return {0, 0, 0, -1, 1};
}

void ToGrey(const uint8_t* from, Channels c, int32_t width, uint8_t* to) {
  for (int32_t x = 0; x < width; ++x, from += c.size) {
    if (c.a < 0) {
      to[x] = c.size == 1 ? from[0] : GreyOf(from[c.b], from[c.g], from[c.r]);
    } else {
      // Alpha is applied to each channel before the grey is taken.
      const uint32_t a = from[c.a];
      to[x] = GreyOf(OverBlack(from[c.b], a), OverBlack(from[c.g], a), OverBlack(from[c.r], a));
    }
  }
}

void ToColour(const uint8_t* from, Channels c, int32_t width, uint8_t* to) {
  for (int32_t x = 0; x < width; ++x, from += c.size, to += 3) {
    // A source without alpha counts as opaque and copies unchanged; RGB offsets 2, 1, 0 reorder it
    // into B, G, R.
    const uint32_t a = c.a < 0 ? 255 : from[c.a];
    if (a == 255) {
      to[0] = from[c.b], to[1] = from[c.g], to[2] = from[c.r];
    } else {
      to[0] = OverBlack(from[c.b], a), to[1] = OverBlack(from[c.g], a), to[2] = OverBlack(from[c.r], a);
    }
  }
}

void ToAlpha(const uint8_t* from, Channels c, int32_t width, uint8_t* to) {
  for (int32_t x = 0; x < width; ++x, from += c.size, to += 4) {
    to[0] = from[c.b], to[1] = from[c.g], to[2] = from[c.r];
    // Alpha images keep alpha unflattened; a source without it gives 255.
    to[3] = c.a < 0 ? 255 : from[c.a];
  }
}

}  // namespace

int32_t BytesPerPixel(PixelLayout layout) { return ChannelsOf(layout).size; }
bool HasAlpha(PixelLayout layout) { return ChannelsOf(layout).a >= 0; }

int32_t DpiFromPerMetre(double perMetre) {
  if (!std::isfinite(perMetre) || perMetre <= 0) return kDefaultDpi;
  // For example, 3780 per metre gives 96.012, rounded to 96.
  return SanitiseDpi(std::round(perMetre * 0.0254));
}

int32_t DpiFromPerInch(double perInch) { return SanitiseDpi(perInch); }

int64_t DecodePixelLimit() { return gPixelLimit.load(); }
void SetDecodePixelLimit(int64_t pixels) { gPixelLimit.store(pixels); }

PictureTarget PictureTarget::ForImage(int32_t type) {
  PictureTarget target;
  target.requestedType_ = type;
  return target;
}

PictureTarget PictureTarget::ForAlphaImage() {
  PictureTarget target;
  target.alpha_ = true;
  return target;
}

PictureTarget PictureTarget::Into(TqImageRec& image) {
  PictureTarget target;
  target.fixed_ = &image;
  target.requestedType_ = image.type;
  return target;
}

PictureTarget PictureTarget::ForHeader() {
  PictureTarget target;
  target.headerOnly_ = true;
  return target;
}

PictureTarget::PictureTarget(PictureTarget&& other) noexcept
    : requestedType_(other.requestedType_),
      alpha_(other.alpha_),
      headerOnly_(other.headerOnly_),
      fixed_(other.fixed_),
      image_(other.image_),
      alphaImage_(other.alphaImage_),
      width_(other.width_),
      height_(other.height_),
      source_(other.source_),
      direct_(other.direct_),
      scratch_(std::move(other.scratch_)) {
  // Nulling these keeps both destructors from deleting the same record; fixed_ is left shared
  // because the target never owns it.
  other.image_ = nullptr;
  other.alphaImage_ = nullptr;
}

PictureTarget::~PictureTarget() {
  DeleteImageRecord(image_);
  DeleteImageRecord(alphaImage_);
}

TqResult PictureTarget::Begin(int32_t width, int32_t height, PixelLayout source, int32_t autoType, int32_t xDpi,
                              int32_t yDpi) {
  // Checked before headerOnly_, so a header probe still rejects empty or oversized pictures; 20000
  // x 20000 is 4e8 pixels, above the default limit.
  if (width <= 0 || height <= 0 || int64_t{width} * height > DecodePixelLimit()) return TQ_E_NOT_DECODABLE;
  // A header-only target stops here, before any image or scratch row is made.
  if (headerOnly_) return kHeaderAccepted;
  width_ = width;
  height_ = height;
  source_ = source;
  int32_t targetBytes = 4;
  if (fixed_) {
    // A fixed image must match the picture's size exactly, since nothing scales into it.
    if (fixed_->width != width || fixed_->height != height) return TQ_E_BAD_ARGUMENT;
    targetBytes = tq::BytesPerPixel(*fixed_);
  } else if (alpha_) {
    if (TqResult r = CreateAlphaImageRecord(width, height, xDpi, yDpi, &alphaImage_)) return r;
  } else {
    const int32_t type = requestedType_ == TQ_IMAGE_AUTO ? autoType : requestedType_;
    if (TqResult r = CreateImageRecord(width, height, type, xDpi, yDpi, &image_)) return r;
    targetBytes = tq::BytesPerPixel(*image_);
  }
  // Alpha images keep targetBytes at 4, so they count as BGRA.
  const PixelLayout targetLayout =
      targetBytes == 4 ? PixelLayout::kBgra32 : targetBytes == 3 ? PixelLayout::kBgr24 : PixelLayout::kGrey8;
  // For example, BGR into a 3-byte colour image goes direct, while BGR into a grey image needs the
  // scratch row.
  direct_ = targetLayout == source;
  if (!direct_) {
    try {
      scratch_.resize(static_cast<size_t>(width) * tq::BytesPerPixel(source));
    } catch (const std::exception&) {
      return TQ_E_NO_MEMORY;
    }
  }
  return TQ_OK;
}

uint8_t* PictureTarget::TargetRow(int32_t y) const {
  // Requires a successful Begin outside header mode, which sets one of the three.
  if (fixed_) return PictureRow(*fixed_, y);
  if (image_) return PictureRow(*image_, y);
  return PictureRow(*alphaImage_, y);
}

// When not direct, every call returns the same scratch row, so row y must be committed before the
// next row is asked for.
uint8_t* PictureTarget::Row(int32_t y) { return direct_ ? TargetRow(y) : scratch_.data(); }

void PictureTarget::Convert(const uint8_t* from, int32_t y) {
  const Channels c = ChannelsOf(source_);
  uint8_t* to = TargetRow(y);
  // With no colour image, the alpha image is the destination.
  const TqImageRec* image = fixed_ ? fixed_ : image_;
  if (!image)
    ToAlpha(from, c, width_, to);
  else if (image->type == TQ_IMAGE_GRAY)
    ToGrey(from, c, width_, to);
  else
    ToColour(from, c, width_, to);
}

void PictureTarget::Commit(int32_t y) {
  // Direct rows are already in place, so they need no work here.
  if (!direct_) Convert(scratch_.data(), y);
}

void PictureTarget::Put(int32_t y, const uint8_t* pixels) {
  if (direct_)
    std::memcpy(TargetRow(y), pixels, static_cast<size_t>(width_) * tq::BytesPerPixel(source_));
  else
    Convert(pixels, y);
}

// After this the destructor no longer deletes the image, and the caller owns it.
TqImageRec* PictureTarget::TakeImage() {
  TqImageRec* image = image_;
  image_ = nullptr;
  return image;
}

TqAlphaImageRec* PictureTarget::TakeAlphaImage() {
  TqAlphaImageRec* image = alphaImage_;
  alphaImage_ = nullptr;
  return image;
}

}  // namespace tq
