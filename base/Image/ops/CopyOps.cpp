// Copying between ROIs (with colour and grey conversion), into alpha images,
// blending and scaling.
#include <cstring>
#include <opencv2/imgproc.hpp>

#include "Image/ops/PixelFormulas.h"
#include "Image/ops/PixelOps.h"
#include "Image/ops/RegionView.h"
#include "Image/ops/RowBands.h"

namespace tq {

// Only whether each side is colour matters: equal types copy bytes, colour to grey takes GreyOf of
// each pixel, and grey to colour repeats each byte in all three channels.
TqResult CopyImageROI(const TqImageRec* source, TqImageRec* destination) {
  if (TqResult r = CheckDistinctPair(source, destination, false, true)) return r;
  const int32_t width = RoiWidth(source->roi), height = RoiHeight(source->roi);
  const bool fromColour = source->type == TQ_IMAGE_COLOR, toColour = destination->type == TQ_IMAGE_COLOR;
  // Each band call touches only rows first to end-1 of both images.
  ForRowsInBands(width, height, [&](int32_t first, int32_t end) {
    for (int32_t y = first; y < end; ++y) {
      const uint8_t* from = RoiRow(*source, y);
      uint8_t* to = RoiRow(*destination, y);
      if (fromColour == toColour) {
        std::memcpy(to, from, static_cast<size_t>(width) * BytesPerPixel(*source));
      } else if (fromColour) {
        for (int32_t x = 0; x < width; ++x, from += 3) to[x] = GreyOf(from[0], from[1], from[2]);
      } else {
        for (int32_t x = 0; x < width; ++x, to += 3) to[0] = to[1] = to[2] = from[x];
      }
    }
  });
  return TQ_OK;
}

TqResult CopyImageToAlphaImage(const TqImageRec* source, TqAlphaImageRec* destination, int32_t key) {
  if (!source || !destination || !SameRoiSize(source->roi, destination->roi)) return TQ_E_BAD_ARGUMENT;
  const int32_t width = RoiWidth(source->roi), height = RoiHeight(source->roi);
  const int32_t bpp = BytesPerPixel(*source);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* from = RoiRow(*source, y);
    uint8_t* to = RoiRow(*destination, y);
    for (int32_t x = 0; x < width; ++x, from += bpp, to += 4) {
      to[0] = from[0];
      // A grey source, one byte per pixel, fills all three colour bytes with its level.
      to[1] = from[bpp == 3 ? 1 : 0];
      to[2] = from[bpp == 3 ? 2 : 0];
      // Transparent only where the third byte equals key; a key outside 0..255 never matches, so
      // every pixel stays opaque. Example: key 255 and pixel 10,20,255 give alpha 0.
      to[3] = to[2] == key ? 0 : 255;
    }
  }
  return TQ_OK;
}

TqResult BlendImage(const TqImageRec* source, TqImageRec* destination, int32_t opacity) {
  if (TqResult r = CheckDistinctPair(source, destination, true, true)) return r;
  // Only the low byte of opacity counts: 300 gives 44, and 256 gives 0, which leaves the
  // destination unchanged.
  const int32_t alpha = opacity & 0xff;
  if (alpha == 0) return TQ_OK;
  // Full opacity is a plain copy, skipping the per-byte blend.
  if (alpha == 255) return CopyImageROI(source, destination);
  const int32_t bytes = RoiWidth(source->roi) * BytesPerPixel(*source);
  for (int32_t y = 0; y < RoiHeight(source->roi); ++y) {
    const uint8_t* from = RoiRow(*source, y);
    uint8_t* to = RoiRow(*destination, y);
    for (int32_t i = 0; i < bytes; ++i) to[i] = BlendByte(to[i], from[i], alpha);
  }
  return TQ_OK;
}

TqResult ResizeImage(const TqImageRec* source, TqImageRec* destination) {
  if (TqResult r = CheckDistinctPair(source, destination, true, false)) return r;
  // Equal sizes copy directly instead of interpolating.
  if (SameRoiSize(source->roi, destination->roi)) return CopyImageROI(source, destination);
  cv::Mat to = RegionView(*destination);
  // Bilinear scaling to the destination ROI's own size.
  cv::resize(RegionView(*source), to, to.size(), 0, 0, cv::INTER_LINEAR);
  return TQ_OK;
}

}  // namespace tq
