/*
 * Builds the 128-byte record. Minutiae are traced from the skeleton, and singular points are found
 * again from the orientation codes of the block map. Both are packed with the core distance, the
 * ridge period histogram, the pattern class and per-minutia quality and roughness steps. The
 * checksum is written last.
 */
#include "RecordPacking.h"

#include <cstring>

#include "Minutiae.h"
#include "SingularPoints.h"
#include "fpalg/Numeric.h"
#include "fpalg/Record.h"

namespace zv {
namespace {

// The 12 blocks of the 5 x 5 square minus its corners, listed in walking order round it, so
// consecutive entries are neighbours and the last meets the first.
constexpr int kRingCols[12] = {-2, -2, -2, -1, 0, 1, 2, 2, 2, 1, 0, -1};
constexpr int kRingRows[12] = {-1, 0, 1, 2, 2, 2, 1, 0, -1, -2, -2, -2};
constexpr int kMaxRoughness = 8;
constexpr int kReliableForCentre = 8;

}  // namespace

// An entry whose direction could not be estimated carries reliability 0 and
// no direction. Written by the plain formula it would become 0xFF, which
// every reader takes for reliability 15; it is stored as reliability 0,
// direction code 1 instead, so readers see an unreliable point.
void PackSingularEntry(const SingularPoint& p, uint8_t entry[3]) {
  SingularPointFields f;
  f.x = p.x;
  f.y = p.y;
  f.reliability = p.direction == 0 ? 0 : p.reliability;
  f.directionCode = p.direction == 0 ? 1 : p.direction;
  PackSingularPoint(f, entry);
}

int CoreDistance(const SingularPoint* points, int count, int centreX, int centreY) {
  int distance = kNoCoreDistance;
  for (int i = 0; i < count; ++i) {
    if (points[i].reliability < kReliableForCentre) continue;
    // The centre is given in pixels and halved to the points' 2-pixel units. Example: centre (60,
    // 60) becomes (30, 30), and a point at (60, 70) lies 50 away.
    const int dx = points[i].x - centreX / 2;
    const int dy = points[i].y - centreY / 2;
    const int d = IntSqrt(dx * dx + dy * dy);
    if (d < distance) distance = d;
  }
  return distance;
}

int RingRoughness(const BlockMap& map, int x2, int y2) {
  const int col = x2 / 4;
  const int row = y2 / 4;
  // The ring needs two blocks of room on every side; a ring block of code 0 also gives 0.
  if (col < 2 || row < 2 || col >= map.cols - 2 || row >= map.rows - 2) return 0;
  int codes[13];
  for (int i = 0; i < 12; ++i) {
    codes[i] = map.at(col + kRingCols[i], row + kRingRows[i]);
    if (codes[i] == 0) return 0;
  }
  codes[12] = codes[0];
  int sum = 0;
  for (int i = 0; i < 12; ++i) {
    // Codes 1..8 go round a half-turn, so each step is taken the short way: 1 to 8 counts as 1,
    // and a jump of 4 counts as 4.
    int d = codes[i + 1] - codes[i];
    if (d >= 4) d = 8 - d;
    else if (d <= -4) d += 8;
    sum += d < 0 ? -d : d;
  }
  return sum > kMaxRoughness ? kMaxRoughness : sum;
}

int PackTzRecord(const WorkImage& work, uint8_t record[128], PatternClass pattern) {
  std::memset(record, 0, kTzRecordSize);
  const BlockMap map = work.blocks();
  Minutia minutiae[kMaxKeptMinutiae];
  const int traced = TraceMinutiae(work.image(), map, minutiae);
  // The record stays all zero.
  if (traced == 0) return 0;
  const int quality = traced >> 8;
  const int count = traced & 0xFF;
  // Quality is rescaled from percent to 0..15 and halved when stored: quality 73 gives 10, stored
  // as 5.
  const int qualityStep = quality * 15 / 100;

  SingularPoint points[2];
  // Found again from the map, which still holds the orientation codes.
  const int pointCount = FindSingularPoints(map, points);
  const int centreDistance = CoreDistance(points, pointCount, work.foregroundCentreX, work.foregroundCentreY);

  record[tz::kTag] = kTzFormatTag;
  record[tz::kCount] = static_cast<uint8_t>(count);
  record[tz::kQuality] = static_cast<uint8_t>(quality);
  for (int i = 0; i < pointCount; ++i) {
    PackSingularEntry(points[i], record + tz::kSingularPoints + 3 * i);
  }
  record[tz::kCoreDistance] = static_cast<uint8_t>(centreDistance);
  if (work.periodHistogram != nullptr) {
    std::memcpy(record + tz::kPeriodHistogram, work.periodHistogram, tz::kPeriodBins);
  }
  // Kind in the high nibble, confidence in the low.
  record[tz::kPattern] = static_cast<uint8_t>(pattern.kind * 16 + pattern.confidence);
  for (int i = 0; i < count; ++i) {
    MinutiaWordFields f;
    f.x = static_cast<uint8_t>(minutiae[i].x);
    f.y = static_cast<uint8_t>(minutiae[i].y);
    // 0 for an ending, 1 for a fork.
    f.typeBit = static_cast<uint8_t>(minutiae[i].type - 1);
    f.qualityStep = static_cast<uint8_t>(qualityStep / 2);
    f.roughnessStep = static_cast<uint8_t>(RingRoughness(map, minutiae[i].x, minutiae[i].y) / 2);
    f.direction = static_cast<uint16_t>(minutiae[i].direction);
    WriteMinutiaWord(record, i, PackMinutiaWord(f));
  }
  // Comes last, so the sum covers every field written above.
  WriteTzRecordSum(record);
  return traced;
}

}  // namespace zv
