#pragma once
// Pictures for the image benchmarks: a photographed page on a desk, with
// lighting falloff, noise and lines of text, so that codecs and filters see
// camera-like content.
#include <cstdint>
#include <memory>

#include "core/image/ImageRecord.h"

namespace imgbench {

struct ImageDeleter {
  void operator()(TqImageRec* image) const { tq::DeleteImageRecord(image); }
};
using Image = std::unique_ptr<TqImageRec, ImageDeleter>;

// 4160 x 3120: a 13-megapixel camera frame.
constexpr int32_t kCameraWidth = 4160;
constexpr int32_t kCameraHeight = 3120;

Image MakePagePhoto(int32_t width, int32_t height, int32_t type);

}  // namespace imgbench
