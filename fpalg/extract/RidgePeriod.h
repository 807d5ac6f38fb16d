#pragma once
#include <cstdint>

#include "Canvas.h"

namespace zv {

constexpr int kPeriodHistogramBins = 7;  // half-periods 2..8 pixels

// Measures the ridge period on the enhanced image in 16 x 16 windows across
// the ridges, spreads it over the print, and writes the percentage of blocks
// with each half-period 2..8 into histogram. Leaves histogram as it is when
// no block has a half-period in that range.
void ComputeRidgePeriod(const ImageView& image, const BlockMap& map, uint8_t histogram[kPeriodHistogramBins]);

// Mean distance between consecutive maxima and between consecutive minima
// of a 32-sample profile across the ridges, counting gaps of 3..16 samples;
// 0 when there is none. Open for tests.
int PeriodOfSignature(const int32_t signature[32]);

}  // namespace zv
