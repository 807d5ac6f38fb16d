#pragma once
// YUY2 (packed 4:2:2: Y0 U Y1 V for every two pixels, video range BT.601)
// to 24-bit B, G, R, rows turned bottom-up on the way, as images store them.
#include <cstdint>

namespace tq::capture {

// `source`: `height` rows of `sourceStride` bytes, top row first, each with
// at least 2 * width bytes; width even. `target`: rows of `targetStride`
// bytes, bottom row first. Large frames are split over OpenCV's threads.
void ConvertYuy2ToBgrBottomUp(const uint8_t* source, int32_t sourceStride, int32_t width, int32_t height,
                              uint8_t* target, int32_t targetStride);

// The reverse (top-down B, G, R to YUY2), for cameras drawn in software.
void ConvertBgrToYuy2(const uint8_t* source, int32_t sourceStride, int32_t width, int32_t height,
                      uint8_t* target, int32_t targetStride);

}  // namespace tq::capture
