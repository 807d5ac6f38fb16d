#pragma once
// The decision layer between the exports and the two scorers: the caller's
// level becomes a score threshold, the scores of a template's two records
// become one verdict, and two of three enrolment features become a template.
#include <cstdint>
#include <initializer_list>

namespace zv {

// Constants every decision hands to the scorers.
constexpr int kDirectionTolerance = 55;
constexpr int kStopScore = 15;
constexpr int kFeatureMinutiaLimit = 28;
constexpr int kTemplateMinutiaLimit = 27;

// Levels 1..5 select 30..70; 10..100 are taken as the threshold itself;
// anything else counts as level 3.
int LevelThreshold(int level);

// Verdict from a template's records r1 and r2 (in stored order) given the
// quick and detailed scores of each against the feature. A quick score of 80
// decides alone; otherwise the detailed score must reach the threshold, or
// exceed 30 where the quick score already reached it. A detailed score under
// the stop score ends the decision without trying the second record.
template <typename QuickScore, typename DetailedScore>
bool DecideWithScorers(const uint8_t* r1, const uint8_t* r2, int threshold, int stopScore, QuickScore quick,
                       DetailedScore detailed) {
  int best = 0;
  for (const uint8_t* record : {r1, r2}) {
    const int q = quick(record) - 10;
    if (q > best) best = q;
    if (best >= 70) return true;
  }
  for (const uint8_t* record : {r1, r2}) {
    const int d = detailed(record);
    if (d >= threshold) return true;
    if (best >= threshold && d > 30) return true;
    if (d < stopScore) return false;
  }
  return false;
}

// 1:1: each template record (256 bytes) is the reference print, the feature
// record (128 bytes) the compared one.
bool DecideMatch(const uint8_t* templateData, const uint8_t* featureRecord, int level, int directionTolerance,
                 int stopScore, int featureLimit);

// Chooses two of `count` (2 or 3) 128-byte records, best quality first, into
// out (256 bytes). Returns true when both kept records are good enough and
// the others agree with the best one; out is written before the last checks.
bool SelectMbRecords(const uint8_t* records, int count, uint8_t* out, int directionTolerance);

}  // namespace zv
