/*
 * Estimates ridge spacing on the enhanced image. Each 2 x 2 group of foreground blocks gets a
 * 32-sample profile across the ridge direction of its top-left block, each sample summing 16
 * pixels along the ridge. PeriodOfSignature turns the profile into the mean spacing of its peaks
 * and troughs. Measurements go to all four blocks and are averaged over 5 x 5 neighbourhoods,
 * foreground blocks still without one get the default 8, and the halved periods become a
 * percentage histogram.
 */
#include "RidgePeriod.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zv {
namespace {

// Unit vectors along the ridge of each orientation code, times 1024.
constexpr int kAlongCos[9] = {0, 1024, 946, 724, 392, 0, 392, 724, 946};
constexpr int kAlongSin[9] = {0, 0, -392, -724, -946, 1024, 946, 724, 392};

constexpr int kSamplesAcross = 32;
constexpr int kSamplesAlong = 16;
constexpr int kMinGap = 3;
constexpr int kMaxGap = 16;
constexpr uint8_t kDefaultPeriod = 8;

// Q10 to the nearest integer, halves away from zero.
inline int RoundQ10(int v) { return v >= 0 ? (v + 512) / 1024 : -((512 - v) / 1024); }

// Adds the gaps between consecutive extrema of one kind: a peak (or trough)
// lies midway between the last rise (fall) and the next fall (rise).
void AddGaps(const int32_t* slope, int sign, int& sum, int& count) {
  // rise holds the last sample whose slope has the wanted sign, and zero slopes leave it alone;
  // slopes +, 0, 0, - at 4..7 put the extremum at (4 + 7) / 2 = 5.
  int rise = 0;
  int previous = -1;
  for (int n = 1; n < kSamplesAcross; ++n) {
    const int32_t d = slope[n] * sign;
    if (d > 0) {
      rise = n;
    } else if (d < 0 && rise > 0) {
      const int extremum = (rise + n) / 2;
      if (previous >= 0) {
        const int gap = extremum - previous;
        if (gap >= kMinGap && gap <= kMaxGap) {
          sum += gap;
          ++count;
        }
      }
      // previous moves on even when the gap was rejected, so an out-of-range gap is never bridged
      // to a later extremum.
      previous = extremum;
      rise = 0;
    }
  }
}

}  // namespace

int PeriodOfSignature(const int32_t signature[32]) {
  int32_t smooth[kSamplesAcross];
  smooth[0] = signature[0];
  smooth[kSamplesAcross - 1] = signature[kSamplesAcross - 1];
  for (int n = 1; n < kSamplesAcross - 1; ++n) {
    smooth[n] = (signature[n - 1] + 6 * signature[n] + signature[n + 1]) >> 3;
  }
  int32_t slope[kSamplesAcross] = {};
  for (int n = 1; n < kSamplesAcross; ++n) slope[n] = smooth[n] - smooth[n - 1];
  int sum = 0;
  int count = 0;
  // Peaks and troughs are pooled: gaps 9, 10 and 11 give 30 / 3 = 10.
  AddGaps(slope, +1, sum, count);
  AddGaps(slope, -1, sum, count);
  return count == 0 ? 0 : sum / count;
}

void ComputeRidgePeriod(const ImageView& image, const BlockMap& map, uint8_t histogram[kPeriodHistogramBins]) {
  if (map.cols > kMaxBlockCols || map.rows > kMaxBlockRows) return;
  std::array<uint8_t, kMaxBlocks> period{};
  auto at = [&](std::array<uint8_t, kMaxBlocks>& plane, int col, int row) -> uint8_t& {
    return plane[static_cast<size_t>(row) * map.cols + col];
  };

  // Window (j, i) covers blocks j..j+1 and i..i+1, and (xc, yc) is their shared corner; all four
  // blocks must be foreground.
  for (int i = 1; i < map.rows - 2; i += 2) {
    for (int j = 1; j < map.cols - 2; j += 2) {
      if (!map.at(j, i) || !map.at(j + 1, i) || !map.at(j, i + 1) || !map.at(j + 1, i + 1)) continue;
      const int xc = kBlockSize * (j + 1);
      const int yc = kBlockSize * (i + 1);
      const int code = map.at(j, i);
      const int c = kAlongCos[code];
      const int s = kAlongSin[code];
      int32_t signature[kSamplesAcross];
      for (int n = 0; n < kSamplesAcross; ++n) {
        int32_t sum = 0;
        for (int t = 0; t < kSamplesAlong; ++t) {
          // (c, s) runs along the ridge and (s, -c) across it; samples off the image are clamped
          // to its border.
          const int x = std::clamp(xc + RoundQ10((t - 8) * c + (n - 16) * s), 0, image.width - 1);
          const int y = std::clamp(yc + RoundQ10((t - 8) * s - (n - 16) * c), 0, image.height - 1);
          sum += image.at(x, y);
        }
        signature[n] = sum >> 6;
      }
      const int p = PeriodOfSignature(signature);
      if (p == 0) continue;
      at(period, j, i) = at(period, j + 1, i) = at(period, j, i + 1) = at(period, j + 1, i + 1) =
          static_cast<uint8_t>(p);
    }
  }

  // Spread the measured windows over their neighbours.
  std::array<uint8_t, kMaxBlocks> measured = period;
  // Reads the unspread copy, so each block gets the mean of measured blocks within two blocks,
  // itself included, or 0; the outer two rings keep their values.
  for (int row = 2; row < map.rows - 2; ++row) {
    for (int col = 2; col < map.cols - 2; ++col) {
      int sum = 0;
      int count = 0;
      for (int dr = -2; dr <= 2; ++dr) {
        for (int dc = -2; dc <= 2; ++dc) {
          const int v = at(measured, col + dc, row + dr);
          if (v == 0) continue;
          sum += v;
          ++count;
        }
      }
      at(period, col, row) = static_cast<uint8_t>(count == 0 ? 0 : sum / count);
    }
  }

  int counts[kPeriodHistogramBins] = {};
  int total = 0;
  for (int row = 0; row < map.rows; ++row) {
    for (int col = 0; col < map.cols; ++col) {
      uint8_t& v = at(period, col, row);
      // Spreading can give background blocks a period too, and they are counted; period 11 gives
      // half 5 and lands in bin 3.
      if (v == 0 && map.at(col, row) != 0) v = kDefaultPeriod;
      const int half = v >> 1;
      if (half < 2 || half > 8) continue;
      ++counts[half - 2];
      ++total;
    }
  }
  if (total == 0) return;
  // Integer percentages, so the bins can sum to less than 100.
  for (int b = 0; b < kPeriodHistogramBins; ++b) histogram[b] = static_cast<uint8_t>(counts[b] * 100 / total);
}

}  // namespace zv
