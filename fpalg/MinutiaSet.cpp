/*
 * Decodes 128-byte feature records into MinutiaSet. A record is refused if its tag, checksum,
 * count, quality or any minutia position or direction is out of range. The file also supplies the
 * geometry both matchers build on: pairwise relations, a y index over minutiae, and a coarse grid
 * of minutia boxes. The detailed and quick loaders share one decoder and differ only in the count
 * limit and the quality levels.
 */
#include "MinutiaSet.h"

#include <algorithm>
#include <cstdlib>

#include "Numeric.h"
#include "Record.h"

namespace zv {
namespace {

// The set is cleared and source is set before any check, so a refused record still leaves an empty
// set pointing at it.
bool LoadSet(const uint8_t* record, MinutiaSet& set, int minutiaLimit, bool quick) {
  set = MinutiaSet{};
  set.source = record;
  if (record[tz::kTag] != kTzFormatTag) return false;
  int count = record[tz::kCount];
  // The detailed clamp comes before the range check. So a stored count above the limit loads
  // clamped in the detailed loader, while the quick loader refuses any count above kMaxMinutiae.
  if (!quick && count > minutiaLimit) count = minutiaLimit;
  const int quality = record[tz::kQuality];
  if (!CheckTzRecordSum(record)) return false;
  if (count < 0 || count > kMaxMinutiae || quality > 100) return false;
  set.count = static_cast<int16_t>(count);
  set.quality = static_cast<int16_t>(quality);

  for (int i = 0; i < kMaxSingularPoints; ++i) {
    const uint8_t* entry = record + tz::kSingularPoints + 3 * i;
    if (entry[0] == 0) break;
    const SingularPointFields point = UnpackSingularPoint(entry);
    set.singular[i] = {point.x, point.y, point.directionCode, point.reliability};
    ++set.singularCount;
  }
  set.coreDistance = record[tz::kCoreDistance];
  for (size_t k = 0; k < tz::kPeriodBins; ++k) set.periodHistogram[k] = record[tz::kPeriodHistogram + k];

  // Only the first count minutiae are decoded and checked. The type bit 0 or 1 becomes type 1 or
  // 2, and the stored steps are doubled.
  for (int i = 0; i < count; ++i) {
    const MinutiaWordFields word = UnpackMinutiaWord(ReadMinutiaWord(record, i));
    if (!InsideSpace(word.x, word.y) || word.direction >= 360) return false;
    SetMinutia& m = set.minutiae[i];
    m.x = word.x;
    m.y = word.y;
    m.type = static_cast<uint8_t>(word.typeBit + 1);
    m.roughness = static_cast<uint8_t>(word.roughnessStep * 2);
    m.direction = static_cast<int16_t>(word.direction);
    if (quick) m.qualityLevel = static_cast<uint8_t>(word.qualityStep * 2);
  }
  return true;
}

}  // namespace

bool LoadDetailedSet(const uint8_t* record, MinutiaSet& set, int minutiaLimit) {
  return LoadSet(record, set, minutiaLimit, false);
}

bool LoadQuickSet(const uint8_t* record, MinutiaSet& set) { return LoadSet(record, set, kMaxMinutiae, true); }

bool ComputePairRelation(const SetMinutia& first, const SetMinutia& second, PairRelation& out,
                         int maxDistance) {
  // Per-axis checks reject far pairs before the square root.
  const int dx = first.x - second.x;
  if (std::abs(dx) > maxDistance) return false;
  const int dy = first.y - second.y;
  if (std::abs(dy) > maxDistance) return false;
  const int d = IntSqrt(dx * dx + dy * dy);
  if (d > maxDistance) return false;
  const int a = VectorAngle(first.x, first.y, second.x, second.y);
  int one = first.direction - a;
  if (one < 0) one += 360;
  // back is the opposite of a: a = 30 gives 210 and a = 200 gives 20. So angleTwo measures the
  // second direction against the line back to the first.
  const int back = a < 180 ? a + 180 : a - 180;
  int two = second.direction - back;
  if (two < 0) two += 360;
  out.distance = static_cast<uint8_t>(d);
  out.angleOne = static_cast<int16_t>(one);
  out.angleTwo = static_cast<int16_t>(two);
  return true;
}

// Example: y values 5, 9, 9, 20 give entries 0..5 = 0, 6..9 = 1, 10..20 = 3, and 27 above 20. The
// fill relies on minutiae in ascending y.
void BuildRowIndex(uint8_t* table, int length, const SetMinutia* minutiae, int count) {
  if (count <= 0) {
    std::fill(table, table + length, uint8_t{kSetCapacity});
    return;
  }
  const int last = std::min<int>(minutiae[count - 1].y, length - 1);
  std::fill(table, table + last + 1, uint8_t{0});
  for (int j = 1; j < count; ++j) {
    const int from = std::max(minutiae[j - 1].y + 1, 0);
    const int to = std::min<int>(minutiae[j].y, length - 1);
    for (int v = from; v <= to; ++v) table[v] = static_cast<uint8_t>(j);
  }
  for (int v = last + 1; v < length; ++v) table[v] = kSetCapacity;
}

MinutiaBoxBounds MinutiaBox(const MinutiaSet& set) {
  MinutiaBoxBounds box;
  if (set.count <= 0) return box;
  int xLow = set.minutiae[0].x, xHigh = xLow, yLow = set.minutiae[0].y, yHigh = yLow;
  for (int i = 1; i < set.count; ++i) {
    xLow = std::min<int>(xLow, set.minutiae[i].x);
    xHigh = std::max<int>(xHigh, set.minutiae[i].x);
    yLow = std::min<int>(yLow, set.minutiae[i].y);
    yHigh = std::max<int>(yHigh, set.minutiae[i].y);
  }
  box.empty = false;
  // The box is padded by 4 on each side and clamped to the space, so its cells index inside the
  // grid.
  box.xLow = std::max(xLow - 4, 0);
  box.yLow = std::max(yLow - 4, 0);
  box.xHigh = std::min(xHigh + 4, kSpaceWidth - 1);
  box.yHigh = std::min(yHigh + 4, kSpaceHeight - 1);
  return box;
}

namespace {
void AddBox(const MinutiaSet& set, CellGrid& grid, uint8_t value) {
  const MinutiaBoxBounds box = MinutiaBox(set);
  if (box.empty) return;
  for (int row = box.yLow / 4; row <= box.yHigh / 4; ++row) {
    for (int column = box.xLow / 4; column <= box.xHigh / 4; ++column) {
      // Value 1 overwrites and other values add. BuildOverlapGrid's second pass therefore turns
      // shared cells into 3, while FillBoxGrid resets every cell of its box to 1.
      grid.at(row, column) = static_cast<uint8_t>(value == 1 ? 1 : grid.at(row, column) + value);
    }
  }
}
}  // namespace

void FillBoxGrid(const MinutiaSet& set, CellGrid& grid) { AddBox(set, grid, 1); }

void BuildOverlapGrid(const MinutiaSet& first, const MinutiaSet& second, CellGrid& grid) {
  grid = CellGrid{};
  AddBox(first, grid, 1);
  AddBox(second, grid, 2);
}

}  // namespace zv
