#include "capture/frames/Yuy2ToBgr.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc/hal/hal.hpp>

#include <algorithm>

namespace tq::capture {
namespace {

inline uint8_t Clamp8(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// One row through OpenCV's vector code (BT.601 video range in 20-bit fixed
// point, as video decoders use): a row is far below its threading size, so
// the call runs on this thread and each row can go to its bottom-up place.
void ConvertRow(const uint8_t* source, int32_t width, uint8_t* target) {
  constexpr int kBgr = 3, kUFirst = 0, kYFirst = 0;
  cv::hal::cvtOnePlaneYUVtoBGR(source, static_cast<size_t>(width) * 2, target, static_cast<size_t>(width) * 3, width, 1,
                               kBgr, false, kUFirst, kYFirst);
}

inline uint8_t Luma(int b, int g, int r) { return Clamp8(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16); }

void EncodeRow(const uint8_t* __restrict source, int32_t pairs, uint8_t* __restrict target) {
  for (int32_t i = 0; i < pairs; ++i) {
    const uint8_t* in = source + 6 * i;
    uint8_t* out = target + 4 * i;
    const int b = (in[0] + in[3] + 1) >> 1, g = (in[1] + in[4] + 1) >> 1, r = (in[2] + in[5] + 1) >> 1;
    out[0] = Luma(in[0], in[1], in[2]);
    out[1] = Clamp8(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
    out[2] = Luma(in[3], in[4], in[5]);
    out[3] = Clamp8(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
  }
}

// Rows in bands over OpenCV's threads once a frame is large enough to pay.
template <typename RowWork>
void ForRows(int32_t width, int32_t height, RowWork work) {
  const int64_t pixels = static_cast<int64_t>(width) * height;
  if (pixels < 640 * 480) {
    work(0, height);
    return;
  }
  cv::parallel_for_(cv::Range(0, height), [&](const cv::Range& rows) { work(rows.start, rows.end); },
                    std::max(1, height / 64));
}

}  // namespace

void ConvertYuy2ToBgrBottomUp(const uint8_t* source, int32_t sourceStride, int32_t width, int32_t height,
                              uint8_t* target, int32_t targetStride) {
  ForRows(width, height, [&](int32_t first, int32_t end) {
    for (int32_t y = first; y < end; ++y)
      ConvertRow(source + static_cast<int64_t>(y) * sourceStride, width,
                 target + static_cast<int64_t>(height - 1 - y) * targetStride);
  });
}

void ConvertBgrToYuy2(const uint8_t* source, int32_t sourceStride, int32_t width, int32_t height, uint8_t* target,
                      int32_t targetStride) {
  ForRows(width, height, [&](int32_t first, int32_t end) {
    for (int32_t y = first; y < end; ++y)
      EncodeRow(source + static_cast<int64_t>(y) * sourceStride, width / 2,
                target + static_cast<int64_t>(y) * targetStride);
  });
}

}  // namespace tq::capture
