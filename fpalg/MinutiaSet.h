#pragma once
// The decoded working form of a TzRecord on which every matcher runs, and
// the small geometry toolkit the matchers share: minutia-to-minutia
// relations, circular angle differences, the y index and the coarse cell
// grid over a print's minutiae box.
#include <cstdint>

namespace zv {

// Coordinate space of the matchers (2-pixel units).
constexpr int kSpaceWidth = 140;
constexpr int kSpaceHeight = 180;
constexpr int kSetCapacity = 27;

struct SetMinutia {
  int16_t direction = 0;  // degrees 0..359
  int16_t x = 0;
  int16_t y = 0;
  uint8_t type = 0;          // 1 ridge ending, 2 bifurcation
  uint8_t roughness = 0;     // 0..14
  uint8_t qualityLevel = 0;  // 0..14, quick loader only
};

struct SetSingularPoint {
  uint8_t x = 0;
  uint8_t y = 0;
  uint8_t directionCode = 0;  // 1..16; 0 for an unused entry
  uint8_t reliability = 0;    // 0..15
};

struct MinutiaSet {
  int16_t count = 0;
  int16_t capacity = kSetCapacity;
  int16_t quality = 0;
  int16_t width = kSpaceWidth;
  int16_t height = kSpaceHeight;
  SetMinutia minutiae[kSetCapacity] = {};
  int16_t singularCount = 0;
  uint8_t coreDistance = 0;
  SetSingularPoint singular[2] = {};
  uint8_t periodHistogram[7] = {};
  const uint8_t* source = nullptr;
};

// Both return true when the 128-byte record is accepted. The detailed loader
// first lowers the minutia count to `minutiaLimit`; the quick loader keeps it
// and also fills each minutia's quality level. Records with a minutia outside
// the 140 x 180 space or a direction of 360 or more are refused: every table
// the matchers index by position or rotation is sized for that space.
bool LoadDetailedSet(const uint8_t* record, MinutiaSet& set, int minutiaLimit);
bool LoadQuickSet(const uint8_t* record, MinutiaSet& set);

// How one minutia is seen from another; both angles are invariant under any
// rotation or shift of the print. distance 0 means "no relation".
struct PairRelation {
  uint8_t other = 0;  // index of the second minutia (compact tables only)
  uint8_t distance = 0;
  int16_t angleOne = 0;  // first minutia's direction against the line to the second
  int16_t angleTwo = 0;  // second minutia's direction against the line back
};

// True and `out` filled when the two lie within maxDistance.
bool ComputePairRelation(const SetMinutia& first, const SetMinutia& second, PairRelation& out,
                         int maxDistance);

// Circular difference of two directions, 0..180 for directions in 0..359.
inline int AngleDiff(int a, int b) {
  const int16_t d16 = static_cast<int16_t>(a - b);
  int d = d16 < 0 ? -d16 : d16;
  if (d > 180) d = 360 - d;
  return d;
}
inline bool AngleWithin(int a, int b, int tolerance) { return AngleDiff(a, b) <= tolerance; }

// Entry y = index of the first minutia whose y is at least y; 27 above the
// last minutia's y.
void BuildRowIndex(uint8_t* table, int length, const SetMinutia* minutiae, int count);

// Cell grid over the coordinate space: cell of (x, y) is column x / 4, row y / 4.
constexpr int kGridColumns = 35;
constexpr int kGridRows = 45;
constexpr int kGridCells = kGridColumns * kGridRows;
struct CellGrid {
  uint8_t cells[kGridCells] = {};
  uint8_t& at(int row, int column) { return cells[row * kGridColumns + column]; }
  uint8_t at(int row, int column) const { return cells[row * kGridColumns + column]; }
  // Cell holding the point; the point must lie inside the coordinate space.
  uint8_t atPoint(int x, int y) const { return cells[(y / 4) * kGridColumns + x / 4]; }
};

inline bool InsideSpace(int x, int y) {
  return x >= 0 && x < kSpaceWidth && y >= 0 && y < kSpaceHeight;
}

struct MinutiaBoxBounds {
  bool empty = true;
  int xLow = 0, yLow = 0, xHigh = 0, yHigh = 0;
};
MinutiaBoxBounds MinutiaBox(const MinutiaSet& set);
// Sets the cells of the set's box to 1 and leaves the others alone.
void FillBoxGrid(const MinutiaSet& set, CellGrid& grid);
// 1 = first box only, 2 = second only, 3 = both.
void BuildOverlapGrid(const MinutiaSet& first, const MinutiaSet& second, CellGrid& grid);

}  // namespace zv
