#pragma once
// Pictures for the image benchmarks: a photographed page on a desk, with
// lighting falloff, noise and lines of text, so that codecs and filters see
// camera-like content; a rendered A4 page as the document module makes them;
// a picture taken in poor light, heavy with sensor noise.
#include <cstdint>
#include <memory>
#include <string>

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

// An A4 sheet at 300 DPI (2480 x 3508) with text, lying on the desk scene.
Image MakeA4Page(uint32_t seed);

// The camera frame's page photo under strong per-pixel noise (about +-40 of
// 255 on every channel), which leaves a codec little to save.
Image MakeNoisyPicture(int32_t width, int32_t height, uint32_t seed);

// The three kinds of picture bench/compare.sh runs every codec figure on, by
// their names "camera", "a4" and "noisy"; null for another name.
Image MakeSample(const std::string& kind, uint32_t seed);

}  // namespace imgbench
