/*
 * Finds the fingerprint area on the block grid through a fixed pipeline. Each block's mean
 * absolute deviation of inverted brightness is thresholded midway between typical low and high
 * deviations, majority votes smooth the mask, and peeling finds a centre block. Regrowing from
 * that block keeps only the part connected to it, and background enclosed along rows and columns
 * is filled. The block map's codes are the state every step reads and rewrites, with 2 marking
 * peeled blocks between ErodeToCentre and GrowFromCentre, so the steps must run in this order.
 */
#include "Segmentation.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace zv {
namespace {

constexpr int kMajorityPasses = 5;
// The border ring is never voted on; it is zeroed after the fourth pass so the last pass sees
// background there.
constexpr int kRingClearedAfterPass = 4;
constexpr int kMaxGrowthSweeps = 99;

// Counts value in the 3 x 3 square including the block itself, without bounds checks, so callers
// stay one block inside the grid.
int CountInNeighbourhood(const uint8_t* map, int cols, int col, int row, uint8_t value) {
  int n = 0;
  for (int dr = -1; dr <= 1; ++dr) {
    for (int dc = -1; dc <= 1; ++dc) n += map[(row + dr) * cols + col + dc] == value;
  }
  return n;
}

// Weighted mean of the histogram's bins from first upwards, stopping after
// the bin at which the count first passes a sixteenth of the grid or after
// last. 0 when nothing was counted.
bool LevelFrom(const std::array<int, 256>& histogram, int first, int last, int blocks, int& level) {
  int count = 0;
  int weighted = 0;
  for (int bin = first; bin <= last && bin < 256; ++bin) {
    count += histogram[bin];
    weighted += histogram[bin] * bin;
    // With 300 blocks the scan stops at the first bin where the running count reaches 19, since 19
    // * 16 > 300.
    if (count * 16 > blocks) break;
  }
  if (count == 0) return false;
  level = weighted / count;
  return true;
}

// The print's blocks vary in brightness; the background is flat. The cut
// lies half-way between the typical low and high deviations.
void ThresholdDeviation(const BlockMap& map, const uint8_t* deviation, int threshold) {
  for (int i = 0; i < map.cols * map.rows; ++i) map.codes[i] = deviation[i] > threshold ? 1 : 0;
}

void MajorityPasses(const BlockMap& map) {
  std::array<uint8_t, kMaxBlocks> before{};
  const size_t n = static_cast<size_t>(map.cols) * map.rows;
  for (int pass = 1; pass <= kMajorityPasses; ++pass) {
    // Votes read the snapshot, so each pass sees only the previous pass's result.
    std::memcpy(before.data(), map.codes, n);
    for (int row = 1; row < map.rows - 1; ++row) {
      for (int col = 1; col < map.cols - 1; ++col) {
        const int count = CountInNeighbourhood(before.data(), map.cols, col, row, 1);
        uint8_t& block = map.at(col, row);
        // The count includes the block, so foreground with three or fewer foreground neighbours
        // drops out and background with five or more joins.
        if (block == 1 && count <= 4) block = 0;
        if (block == 0 && count >= 5) block = 1;
      }
    }
    if (pass == kRingClearedAfterPass) {
      for (int col = 0; col < map.cols; ++col) map.at(col, 0) = map.at(col, map.rows - 1) = 0;
      for (int row = 0; row < map.rows; ++row) map.at(0, row) = map.at(map.cols - 1, row) = 0;
    }
  }
}

// Peels the foreground from its edges until nothing is left and returns the
// block that went last (the deepest inside the largest part). Peeled blocks
// are left at 2.
bool ErodeToCentre(const BlockMap& map, int& centreCol, int& centreRow) {
  std::array<uint8_t, kMaxBlocks> work{};
  const size_t n = static_cast<size_t>(map.cols) * map.rows;
  bool remembered = false;
  for (;;) {
    bool anyLeft = false;
    // Each round reads map and writes peels into work, committing at the end, so only blocks on
    // the edge at the round's start are peeled.
    std::memcpy(work.data(), map.codes, n);
    for (int row = 1; row < map.rows - 1; ++row) {
      for (int col = 1; col < map.cols - 1; ++col) {
        if (map.at(col, row) != 1) continue;
        anyLeft = true;
        const bool edge = map.at(col - 1, row) != 1 || map.at(col + 1, row) != 1 ||
                          map.at(col, row - 1) != 1 || map.at(col, row + 1) != 1;
        // A block with a single missing side neighbour has count 8 and waits for a later round.
        if (CountInNeighbourhood(map.codes, map.cols, col, row, 1) > 7 || !edge) continue;
        work[row * map.cols + col] = 2;
        // Isolation is checked on work, which already holds this round's earlier peels; the last
        // block found isolated is the one kept.
        if (CountInNeighbourhood(work.data(), map.cols, col, row, 1) == 0) {
          centreCol = col;
          centreRow = row;
          remembered = true;
        }
      }
    }
    // Border blocks are not examined, so the loop ends once the interior holds no 1.
    if (!anyLeft) break;
    std::memcpy(map.codes, work.data(), n);
  }
  return remembered;
}

// Regrows from the centre block over the peeled blocks (2) it touches, in
// square windows widening by one block per sweep; the rest is dropped.
void GrowFromCentre(const BlockMap& map, int centreCol, int centreRow) {
  // After peeling, all other foreground is 2, so growth starts from this single block.
  map.at(centreCol, centreRow) = 1;
  for (int sweep = 1; sweep <= kMaxGrowthSweeps; ++sweep) {
    bool changed = false;
    const int rowLo = std::max(1, centreRow - sweep);
    const int rowHi = std::min(map.rows - 2, centreRow + sweep);
    const int colLo = std::max(1, centreCol - sweep);
    const int colHi = std::min(map.cols - 2, centreCol + sweep);
    // Updates in place with 8-connectivity, so one sweep can carry growth several blocks along the
    // scan order.
    for (int row = rowLo; row <= rowHi; ++row) {
      for (int col = colLo; col <= colHi; ++col) {
        if (map.at(col, row) != 2) continue;
        if (CountInNeighbourhood(map.codes, map.cols, col, row, 1) == 0) continue;
        map.at(col, row) = 1;
        changed = true;
      }
    }
    if (!changed) break;
  }
  // Peeled blocks never reached, such as separate parts, become background.
  for (int i = 0; i < map.cols * map.rows; ++i) {
    if (map.codes[i] == 2) map.codes[i] = 0;
  }
}

// Background runs closed in by foreground on both ends of a row, then of a
// column, are holes in the print.
void FillGaps(const BlockMap& map) {
  // A row 1 0 0 1 becomes 1 1 1 1; background before the first or after the last foreground block
  // stays.
  for (int row = 1; row < map.rows - 1; ++row) {
    int lastForeground = -1;
    for (int col = 1; col < map.cols - 1; ++col) {
      if (map.at(col, row) == 0) continue;
      if (lastForeground >= 0) {
        for (int c = lastForeground + 1; c < col; ++c) map.at(c, row) = 1;
      }
      lastForeground = col;
    }
  }
  // The column pass sees the rows already filled.
  for (int col = 1; col < map.cols - 1; ++col) {
    int lastForeground = -1;
    for (int row = 1; row < map.rows - 1; ++row) {
      if (map.at(col, row) == 0) continue;
      if (lastForeground >= 0) {
        for (int r = lastForeground + 1; r < row; ++r) map.at(col, r) = 1;
      }
      lastForeground = row;
    }
  }
}

}  // namespace

int SegmentForeground(WorkImage& work) {
  const ImageView image = work.image();
  const BlockMap map = work.blocks();
  // At least 3 x 3 blocks, so an interior exists.
  if (map.cols > kMaxBlockCols || map.rows > kMaxBlockRows || map.cols < 3 || map.rows < 3) return 0;
  const int blocks = map.cols * map.rows;

  std::array<uint8_t, kMaxBlocks> deviation{};
  std::array<int, 256> histogram{};
  int total = 0;
  for (int row = 0; row < map.rows; ++row) {
    for (int col = 0; col < map.cols; ++col) {
      int sum = 0;
      for (int y = 0; y < kBlockSize; ++y) {
        const uint8_t* p = image.row(row * kBlockSize + y) + col * kBlockSize;
        // Inverted brightness; d is the mean absolute deviation from the block mean and stays
        // within 0..255, fitting the byte and the bins.
        for (int x = 0; x < kBlockSize; ++x) sum += 255 - p[x];
      }
      const int mean = sum / 64;
      int spread = 0;
      for (int y = 0; y < kBlockSize; ++y) {
        const uint8_t* p = image.row(row * kBlockSize + y) + col * kBlockSize;
        for (int x = 0; x < kBlockSize; ++x) spread += std::abs(255 - p[x] - mean);
      }
      const int d = spread / 64;
      deviation[row * map.cols + col] = static_cast<uint8_t>(d);
      ++histogram[d];
      total += d;
    }
  }
  const int average = total / blocks;
  if (average == 0) return 0;
  int low = 0;
  int high = 0;
  // low averages the lowest deviations below the mean, high those from the mean up; low 3 and high
  // 21 give threshold 12, and a block at exactly 12 is background.
  if (!LevelFrom(histogram, 0, average - 1, blocks, low)) return 0;
  if (!LevelFrom(histogram, average, 255, blocks, high)) return 0;
  int threshold = (low + high) / 2;
  // Keeps blocks with deviation 0 out of the foreground.
  if (threshold == 0) threshold = 1;

  ThresholdDeviation(map, deviation.data(), threshold);
  MajorityPasses(map);
  int centreCol = 0;
  int centreRow = 0;
  // No block ended isolated while peeling, for example when voting left no foreground: nothing is
  // recorded.
  if (!ErodeToCentre(map, centreCol, centreRow)) return 0;
  GrowFromCentre(map, centreCol, centreRow);
  FillGaps(map);

  int count = 0;
  int sumCols = 0;
  int sumRows = 0;
  // Only interior blocks count, but the percentage is of the whole grid.
  for (int row = 1; row < map.rows - 1; ++row) {
    for (int col = 1; col < map.cols - 1; ++col) {
      if (map.at(col, row) == 0) continue;
      ++count;
      sumCols += col;
      sumRows += row;
    }
  }
  if (count == 0) return 0;
  work.foregroundPercent = static_cast<int16_t>(count * 100 / blocks);
  // The mean block index is truncated before scaling, so the centre falls on a block corner.
  work.foregroundCentreX = static_cast<int16_t>(sumCols / count * kBlockSize);
  work.foregroundCentreY = static_cast<int16_t>(sumRows / count * kBlockSize);
  return 1;
}

}  // namespace zv
