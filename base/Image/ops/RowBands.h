#pragma once
// Work on the rows of a picture, split into bands for OpenCV's worker pool
// (whose threads are already running) from a full-HD picture on: below that
// the hand-over costs more than it saves. The rows must be independent.
#include <opencv2/core/utility.hpp>

#include <cstdint>

namespace tq {

// Calls rows(first, end) over [0, height), in one go or band by band.
template <typename Rows>
void ForRowsInBands(int32_t width, int32_t height, Rows&& rows) {
  constexpr int64_t kWorthBands = 1920 * 1080;
  constexpr double kBands = 8;
  if (int64_t{width} * height < kWorthBands) {
    rows(0, height);
    return;
  }
  cv::parallel_for_(cv::Range(0, height), [&](const cv::Range& band) { rows(band.start, band.end); }, kBands);
}

}  // namespace tq
