/*
 * Finds ridge endings and bifurcations on a one-pixel skeleton and turns them into the kept
 * minutiae. TraceMinutiae scans inside the margin and lists candidates. Endings that are not well
 * inside the foreground go to a separate border list. Each listed candidate is validated by
 * tracing its ridges, then a fixed order of neighbourhood filters clears its kept flag. If more
 * candidates survive than the size of the image allows, the most isolated ones are chosen.
 * Directions come from walks along the skeleton, and the result packs a survival percentage with
 * the count.
 */
#include "Minutiae.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "SkeletonWalk.h"
#include "fpalg/Numeric.h"

namespace zv {
namespace {

// An ending must run on for 7 single steps. A fork branch traces up to 14 steps, may stop no
// earlier than step 9, and is short if it stops before step 12.
constexpr int kEndingTracePoints = 9;
constexpr int kBranchTracePoints = 16;
constexpr int kMinBranchSteps = 9;
constexpr int kFullBranchSteps = 12;
constexpr int kInsideMarginEnding = 6;
constexpr int kInsideMarginJunction = 8;

struct Candidate {
  Point at;
  uint8_t type = kRidgeEnding;
};

// Candidates beyond kMaxCandidates are silently dropped.
struct CandidateList {
  std::array<Candidate, kMaxCandidates> items{};
  int count = 0;
  void add(Point p, uint8_t type) {
    if (count < kMaxCandidates) items[static_cast<size_t>(count++)] = Candidate{p, type};
  }
};

// Angle difference on the circle, for example 350 and 10 give 20.
inline int CircularDegrees(int a, int b) {
  const int d = std::abs(a - b);
  return d > 180 ? 360 - d : d;
}

// Walks steps points from start (start being point 0); path[k] holds point
// k. Returns the count of the first step after the first that was not 1,
// or 1 when every step went on.
int Walk(const ImageView& sk, Point start, Point previous, Point* path, int points) {
  // The previous pixel sits at index 0, so the first step is taken away from it. Every point is
  // filled even after the ridge stops, with whatever NextRidgePixel returns.
  path[0] = previous;
  path[1] = start;
  int firstStop = 1;
  for (int k = 2; k <= points; ++k) {
    const RidgeStep step = NextRidgePixel(sk, path[k - 1], path[k - 2]);
    path[k] = step.next;
    if (step.count != 1 && firstStop == 1) firstStop = step.count;
  }
  return firstStop;
}

// Valid only if every one of the 7 steps after the first has exactly one continuation. A ridge
// that ends or forks that soon rejects the ending.
bool EndingIsValid(const ImageView& sk, Point ending) {
  Point path[kEndingTracePoints];
  path[0] = ending;
  path[1] = NextRidgePixel(sk, ending, kNoPoint).next;
  for (int k = 2; k < kEndingTracePoints; ++k) {
    const RidgeStep step = NextRidgePixel(sk, path[k - 1], path[k - 2]);
    if (step.count != 1) return false;
    path[k] = step.next;
  }
  return true;
}

// Traces the three branches that leave the fork from its first three ridge neighbours. The shape
// of their ends then decides validity.
bool BifurcationIsValid(const ImageView& sk, const BlockMap& map, Point fork) {
  Point starts[3];
  starts[0] = FirstRidgeNeighbour(sk, fork);
  starts[1] = FirstRidgeNeighbour(sk, fork, starts[0]);
  starts[2] = FirstRidgeNeighbour(sk, fork, starts[0], starts[1]);
  int junctions = 0;
  int shortBranches = 0;
  bool complete = true;
  Point tips[3];
  Point ends[3];
  int tipsFound = 0;
  for (int b = 0; b < 3; ++b) {
    Point q[kBranchTracePoints];
    q[0] = fork;
    q[1] = starts[b];
    ends[b] = q[1];
    for (int i = 2; i < kBranchTracePoints; ++i) {
      const RidgeStep step = NextRidgePixel(sk, q[i - 1], q[i - 2]);
      if (step.count != 1) {
        // Counts 2 and 3 are a further junction on this branch. Such a junction rejects the fork
        // when neither the fork nor the junction is 8 pixels inside the foreground, and a second
        // junction over all branches rejects it.
        if (step.count == 2 || step.count == 3) {
          if (!IsWellInside(sk, map, fork, kInsideMarginJunction) &&
              !IsWellInside(sk, map, step.next, kInsideMarginJunction)) {
            return false;
          }
          if (++junctions >= 2) return false;
        }
        // A branch that stops before step 9 rejects the fork. A stop between steps 9 and 11 is
        // tolerated only once.
        if (i < kFullBranchSteps) {
          ++shortBranches;
          if (i < kMinBranchSteps || shortBranches >= 2) return false;
        }
        complete = false;
        break;
      }
      q[i] = step.next;
      ends[b] = q[i];
      // Only branches that reach step 8 give a tip, so the triangle test below needs all three
      // branches to get that far.
      if (i == 8) tips[tipsFound++] = q[i];
    }
  }
  if (tipsFound == 3) {
    const int sides[3] = {IntSqrt(SquaredDistance(tips[0], tips[1])), IntSqrt(SquaredDistance(tips[1], tips[2])),
                          IntSqrt(SquaredDistance(tips[2], tips[0]))};
    const int shortest = std::min({sides[0], sides[1], sides[2]});
    const int rest = sides[0] + sides[1] + sides[2] - shortest;
    // The tips must form a narrow fork. With sides 4, 10 and 12, rest is 22 and 4 <= 22 / 4 + 2 =
    // 7, which passes. With sides 8, 10 and 12, 8 > 7 rejects the fork.
    if (shortest < 3 || shortest > rest / 4 + 2) return false;
  }
  // When all three branches ran the full 14 steps, two branch ends within 2 pixels in both axes
  // mean the branches meet again, and the fork is rejected.
  if (complete) {
    for (int a = 0; a < 3; ++a) {
      const Point p = ends[a];
      const Point r = ends[(a + 1) % 3];
      if (std::abs(p.x - r.x) < 3 && std::abs(p.y - r.y) < 3) return false;
    }
  }
  return true;
}

// `valid` comes from the candidate's own trace, and `kept` is cleared by the neighbour filters. A
// candidate is output only with both set.
struct Flags {
  std::array<bool, kMaxCandidates> valid{};
  std::array<bool, kMaxCandidates> kept{};
};

// Here i must be valid and kept, but j only valid, so a j dropped earlier can still take i with
// it. Squared limits 144, 49, 36 and 25 are 12, 7, 6 and 5 pixels.
void CheckNeighbourPairs(const ImageView& sk, const CandidateList& list, Flags& f) {
  for (int i = 0; i < list.count; ++i) {
    if (!f.valid[i] || !f.kept[i]) continue;
    const Candidate& a = list.items[static_cast<size_t>(i)];
    for (int j = 0; j < list.count; ++j) {
      if (j == i || !f.valid[j]) continue;
      const Candidate& b = list.items[static_cast<size_t>(j)];
      const int d2 = SquaredDistance(a.at, b.at);
      if (d2 > 144) continue;
      if (a.type == kBifurcation && b.type == kBifurcation) {
        if (d2 > 49) continue;
        f.kept[i] = f.kept[j] = false;
        break;
      }
      if (a.type == kRidgeEnding && b.type == kRidgeEnding) {
        if (d2 > 36) {
          // Two nearby endings stay only when they point apart along one
          // line, i's ridge heading towards j.
          const int ai = EndingDirection(sk, a.at, false);
          const int aj = EndingDirection(sk, b.at, false);
          const int line = VectorAngle(a.at.x, a.at.y, b.at.x, b.at.y);
          if (CircularDegrees(ai, aj) > 150 && CircularDegrees(ai, line) < 90) continue;
        }
        f.kept[i] = f.kept[j] = false;
        break;
      }
      // A mixed ending and fork pair closer than 5 pixels loses both. From 5 to 7 pixels only the
      // ending is dropped, and the scan goes on.
      if (d2 > 49) continue;
      if (d2 < 25) {
        f.kept[i] = f.kept[j] = false;
        break;
      }
      f.kept[a.type == kRidgeEnding ? i : j] = false;
    }
  }
}

// A valid candidate within 6 pixels of any rejected one loses its kept flag.
void DropNearInvalid(const CandidateList& list, Flags& f) {
  for (int i = 0; i < list.count; ++i) {
    if (!f.valid[i]) continue;
    for (int j = 0; j < list.count; ++j) {
      if (f.valid[j]) continue;
      if (SquaredDistance(list.items[static_cast<size_t>(i)].at, list.items[static_cast<size_t>(j)].at) <= 36) {
        f.kept[i] = false;
        break;
      }
    }
  }
}

// Endings within 6 pixels of an ending found near the foreground edge are dropped too.
void DropNearBorderEndings(const CandidateList& list, const CandidateList& border, Flags& f) {
  for (int i = 0; i < list.count; ++i) {
    const Candidate& c = list.items[static_cast<size_t>(i)];
    if (!f.valid[i] || !f.kept[i] || c.type != kRidgeEnding) continue;
    for (int j = 0; j < border.count; ++j) {
      if (SquaredDistance(c.at, border.items[static_cast<size_t>(j)].at) <= 36) {
        f.kept[i] = false;
        break;
      }
    }
  }
}

int CandidateAt(const CandidateList& list, Point p) {
  for (int i = 0; i < list.count; ++i) {
    if (list.items[static_cast<size_t>(i)].at == p) return i;
  }
  return -1;
}

// An ending whose ridge runs into a rejected fork is part of the same
// artefact.
void DropEndingsIntoRejected(const ImageView& sk, const CandidateList& list, Flags& f) {
  for (int i = 0; i < list.count; ++i) {
    const Candidate& c = list.items[static_cast<size_t>(i)];
    if (!f.valid[i] || !f.kept[i] || c.type != kRidgeEnding) continue;
    Point path[kBranchTracePoints];
    path[0] = c.at;
    path[1] = NextRidgePixel(sk, c.at, kNoPoint).next;
    for (int k = 2; k < kBranchTracePoints; ++k) {
      const RidgeStep step = NextRidgePixel(sk, path[k - 1], path[k - 2]);
      path[k] = step.next;
      // Only junction steps (count 2) are checked, and the junction pixel must itself be a listed
      // candidate.
      if (step.count != 2) continue;
      const int at = CandidateAt(list, step.next);
      if (at >= 0 && (!f.valid[at] || !f.kept[at])) {
        f.kept[i] = false;
        break;
      }
    }
  }
}

// Counts every listed candidate within about 17 pixels (squared 300), whether valid or not. An
// ending with 4 or more neighbours, or a fork with 6 or more, is dropped.
void DropCrowded(const CandidateList& list, Flags& f) {
  for (int i = 0; i < list.count; ++i) {
    const Candidate& c = list.items[static_cast<size_t>(i)];
    if (!f.valid[i] || !f.kept[i]) continue;
    int near = 0;
    for (int j = 0; j < list.count; ++j) {
      if (j != i && SquaredDistance(c.at, list.items[static_cast<size_t>(j)].at) <= 300) ++near;
    }
    if ((c.type == kRidgeEnding && near >= 4) || (c.type == kBifurcation && near >= 6)) f.kept[i] = false;
  }
}

}  // namespace

// Rings of 4 pixels around `at`; the score is the index of the nearest occupied ring, plus one for
// a fork. A neighbour at distance 9 falls in ring 9 / 4 = 2, giving 2 for an ending and 3 for a
// fork. Without a neighbour closer than 28 pixels the score is 7.
int IsolationScore(const Point* positions, int count, Point at, bool fork) {
  bool occupied[8] = {};
  for (int j = 0; j < count; ++j) {
    const Point p = positions[j];
    if (p == at) continue;
    occupied[std::min(7, IntSqrt(SquaredDistance(at, p)) / 4)] = true;
  }
  for (int bin = 0; bin < 7; ++bin) {
    if (occupied[bin]) return bin + (fork ? 1 : 0);
  }
  return 7;
}

// Needs `margin` pixels to every canvas edge and a nonzero code in all nine blocks around p's
// block. Blocks outside the map count as background.
bool IsWellInside(const ImageView& sk, const BlockMap& map, Point p, int margin) {
  if (p.y < margin || p.y > sk.height - margin - 1 || p.x < margin || p.x > sk.width - margin - 1) return false;
  const int col = p.x / kBlockSize;
  const int row = p.y / kBlockSize;
  for (int dr = -1; dr <= 1; ++dr) {
    for (int dc = -1; dc <= 1; ++dc) {
      if (map.get(col + dc, row + dr) == 0) return false;
    }
  }
  return true;
}

// Here path[0] is the ending and path[1] the next ridge pixel. The short form takes the angle from
// the ending to point 5; the long form averages the angles from point 1 to points 7 and 10.
int EndingDirection(const ImageView& sk, Point ending, bool longForm) {
  Point path[11];
  Walk(sk, NextRidgePixel(sk, ending, kNoPoint).next, ending, path, longForm ? 10 : 5);
  if (!longForm) return VectorAngle(path[0].x, path[0].y, path[5].x, path[5].y);
  return AngleMean(VectorAngle(path[1].x, path[1].y, path[7].x, path[7].y),
                   VectorAngle(path[1].x, path[1].y, path[10].x, path[10].y));
}

// The two branch tips 8 steps out that lie closest together form the pair. The direction averages
// the angles from the third tip to each of them.
int BifurcationDirection(const ImageView& sk, Point fork) {
  Point starts[3];
  starts[0] = FirstRidgeNeighbour(sk, fork);
  starts[1] = FirstRidgeNeighbour(sk, fork, starts[0]);
  starts[2] = FirstRidgeNeighbour(sk, fork, starts[0], starts[1]);
  Point tips[3];
  for (int b = 0; b < 3; ++b) {
    Point path[9];
    Walk(sk, starts[b], fork, path, 8);
    tips[b] = path[8];
  }
  int pair = 0;
  int best = SquaredDistance(tips[0], tips[1]);
  for (int p = 1; p < 3; ++p) {
    const int d = SquaredDistance(tips[p], tips[(p + 1) % 3]);
    if (d < best) {
      best = d;
      pair = p;
    }
  }
  const Point first = tips[pair];
  const Point second = tips[(pair + 1) % 3];
  const Point lone = tips[(pair + 2) % 3];
  return AngleMean(VectorAngle(lone.x, lone.y, first.x, first.y), VectorAngle(lone.x, lone.y, second.x, second.y));
}

int TraceMinutiae(const ImageView& sk, const BlockMap& map, Minutia out[kMaxKeptMinutiae]) {
  const int m = kCanvasMargin;
  if (sk.height - m <= m) return 0;
  CandidateList list;
  CandidateList border;
  for (int y = m; y < sk.height - m; ++y) {
    for (int x = m; x < sk.width - m; ++x) {
      if (sk.at(x, y) == 0) continue;
      const Point p{static_cast<int16_t>(x), static_cast<int16_t>(y)};
      const int kind = ClassifySkeletonPixel(sk, x, y);
      if (kind == kEndingPixel) {
        if (IsWellInside(sk, map, p, kInsideMarginEnding)) {
          list.add(p, kRidgeEnding);
        } else {
          border.add(p, kRidgeEnding);
        }
      } else if (kind == kBifurcationPixel) {
        list.add(p, kBifurcation);
      }
    }
  }
  // Returning here also keeps the percentage below from dividing by zero.
  if (list.count == 0) return 0;

  Flags flags;
  for (int i = 0; i < list.count; ++i) {
    const Candidate& c = list.items[static_cast<size_t>(i)];
    flags.valid[i] = c.type == kRidgeEnding ? EndingIsValid(sk, c.at) : BifurcationIsValid(sk, map, c.at);
    flags.kept[i] = true;
  }
  CheckNeighbourPairs(sk, list, flags);
  DropNearInvalid(list, flags);
  DropNearBorderEndings(list, border, flags);
  DropEndingsIntoRejected(sk, list, flags);
  DropCrowded(list, flags);

  int survivors[kMaxCandidates];
  int survivorCount = 0;
  for (int i = 0; i < list.count; ++i) {
    if (flags.valid[i] && flags.kept[i]) survivors[survivorCount++] = i;
  }
  // Percentage of listed candidates that survived the filters, for example 30 of 40 gives 75.
  const int quality = survivorCount * 100 / list.count;
  // For the 216 x 288 canvas, IntSqrt(62208 / 4) / 2 gives about 62, capped at kMaxKeptMinutiae.
  const int limit = std::min(kMaxKeptMinutiae, IntSqrt(sk.width * sk.height / 4) / 2);

  bool chosen[kMaxCandidates] = {};
  if (survivorCount <= limit) {
    for (int s = 0; s < survivorCount; ++s) chosen[survivors[s]] = true;
  } else {
    Point positions[kMaxCandidates];
    for (int i = 0; i < list.count; ++i) positions[i] = list.items[static_cast<size_t>(i)].at;
    int scores[kMaxCandidates];
    for (int s = 0; s < survivorCount; ++s) {
      const Candidate& c = list.items[static_cast<size_t>(survivors[s])];
      scores[s] = IsolationScore(positions, list.count, c.at, c.type == kBifurcation);
    }
    int taken = 0;
    // Takes the highest isolation scores first. Ties go in list order, which is the row-major scan
    // order.
    for (int score = 7; score >= 0 && taken < limit; --score) {
      for (int s = 0; s < survivorCount && taken < limit; ++s) {
        if (scores[s] != score) continue;
        chosen[survivors[s]] = true;
        ++taken;
      }
    }
  }

  // Output keeps list order, not the order of choice.
  int kept = 0;
  for (int i = 0; i < list.count; ++i) {
    if (!chosen[i]) continue;
    const Candidate& c = list.items[static_cast<size_t>(i)];
    Minutia& out_i = out[kept++];
    out_i.direction = static_cast<int16_t>(c.type == kRidgeEnding ? EndingDirection(sk, c.at, true)
                                                                  : BifurcationDirection(sk, c.at));
    // Positions are halved on output.
    out_i.x = static_cast<int16_t>(c.at.x / 2);
    out_i.y = static_cast<int16_t>(c.at.y / 2);
    out_i.type = c.type;
  }
  // For example, quality 75 with 20 kept gives 75 * 256 + 20 = 19220.
  return quality * 256 + kept;
}

}  // namespace zv
