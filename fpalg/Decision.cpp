/*
 * Turns a caller's level into a score threshold and a template's two stored records into one 1:1
 * verdict through the quick and detailed scorers. It also picks the two records a template keeps
 * from two or three enrolment features.
 */
#include "Decision.h"

#include <cstring>
#include <utility>

#include "DetailedMatcher.h"
#include "QuickMatcher.h"
#include "Record.h"

namespace zv {
namespace {

constexpr int kMinKeptMinutiae = 10;
constexpr int kMinKeptQuality = 20;
constexpr int kAgreementScore = 50;

}  // namespace

// Example: levels 3, 0, 6 and 150 all give 50, level 4 gives 60, and level 25 gives 25.
int LevelThreshold(int level) {
  if (level >= 10 && level <= 100) return level;
  switch (level) {
    case 1: return 30;
    case 2: return 40;
    case 4: return 60;
    case 5: return 70;
    default: return 50;
  }
}

bool DecideMatch(const uint8_t* templateData, const uint8_t* featureRecord, int level, int directionTolerance,
                 int stopScore, int featureLimit) {
  // The lambdas run only when DecideWithScorers reaches them, so the detailed scorer runs only if
  // no quick score reaches 80.
  return DecideWithScorers(
      templateData, templateData + kTzRecordSize, LevelThreshold(level), stopScore,
      [&](const uint8_t* record) { return ScoreQuick(record, featureRecord); },
      [&](const uint8_t* record) { return ScoreDetailed(record, featureRecord, directionTolerance, featureLimit); });
}

bool SelectMbRecords(const uint8_t* records, int count, uint8_t* out, int directionTolerance) {
  if (count < 2 || count > 3) return false;
  const uint8_t* order[3] = {records, records + kTzRecordSize, records + 2 * kTzRecordSize};
  // This exchange sort orders by descending quality: qualities 40, 60, 50 end as 60, 50, 40.
  for (int i = 0; i + 1 < count; ++i) {
    for (int j = i + 1; j < count; ++j) {
      if (order[i][tz::kQuality] < order[j][tz::kQuality]) std::swap(order[i], order[j]);
    }
  }
  std::memcpy(out, order[0], kTzRecordSize);
  std::memcpy(out + kTzRecordSize, order[1], kTzRecordSize);
  for (int k = 0; k < 2; ++k) {
    if (order[k][tz::kCount] < kMinKeptMinutiae || order[k][tz::kQuality] < kMinKeptQuality) return false;
  }
  // The best record is the compared one, read with the template limit. Every other record,
  // including a dropped third one, must reach 50 against it.
  for (int k = 1; k < count; ++k) {
    if (ScoreDetailed(order[k], order[0], directionTolerance, kTemplateMinutiaLimit) < kAgreementScore) return false;
  }
  return true;
}

}  // namespace zv
