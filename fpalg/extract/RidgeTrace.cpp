#include "RidgeTrace.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace zv {
namespace {

constexpr int kRidge = 0;
constexpr int kValley = 1;
constexpr int kAngleTableSize = 30;
constexpr double kFarAngle = 180.0;
constexpr double kNoAngle = -1.0;
constexpr int kMaxSearches = 2000;  // bounds the tracer on any image

struct SideAngles {
  // [dy - 1][dx]: 90 + atan(dx / dy) rising, 90 - atan(dx / dy) falling;
  // flattened beyond 20 pixels.
  double rising[2][kAngleTableSize];
  double falling[2][kAngleTableSize];
};

const SideAngles& Angles() {
  static const SideAngles table = [] {
    SideAngles t{};
    for (int dy = 1; dy <= 2; ++dy) {
      for (int dx = 0; dx < kAngleTableSize; ++dx) {
        const double a = std::atan(static_cast<double>(dx) / dy) * 180.0 / 3.14159265358979323846;
        t.rising[dy - 1][dx] = dx < 20 ? 90.0 + a : (dy == 1 ? 177.0 : 174.0);
        t.falling[dy - 1][dx] = dx < 20 ? 90.0 - a : (dy == 1 ? 3.0 : (dx < 25 ? 6.0 : 5.0));
      }
    }
    return t;
  }();
  return table;
}

// Angle value for one boundary at dx columns: beyond the table it counts as
// a far (180) or as no value, as the side asks.
double AngleAt(bool rising, int dy, int dx, bool farIsAngle) {
  if (dx < 0 || dx + 1 > kAngleTableSize) return farIsAngle ? kFarAngle : kNoAngle;
  return rising ? Angles().rising[dy - 1][dx] : Angles().falling[dy - 1][dx];
}

// Column of the end of the ridge run through (col, row), walking by step.
int RunEnd(const TraceView& v, int col, int row, int step) {
  while (v.get(col + step, row) == kRidge) col += step;
  return col;
}

// First ridge pixel from `from` to `to` (inclusive) in the given direction;
// -1 when none.
int FirstRidgeBetween(const TraceView& v, int row, int from, int to) {
  const int step = to >= from ? 1 : -1;
  for (int c = from;; c += step) {
    if (v.get(c, row) == kRidge) return c;
    if (c == to) return -1;
  }
}

double SideEstimate(const TraceView& v, const RidgeLine& line, bool left, bool below) {
  const int s = line.first;
  const int l = line.last;
  double sum = 0;
  int count = 0;
  for (int dy = 1; dy <= 2; ++dy) {
    const int row = below ? line.row + dy : line.row - dy;
    const int end = left ? s : l;
    double value = kNoAngle;
    if (v.get(end, row) == kRidge) {
      // The ridge goes on past the run end: how far it reaches out.
      const int reach = RunEnd(v, end, row, left ? -1 : 1);
      const int dx = left ? s - reach : reach - l;
      const bool rising = left ? !below : below;
      value = AngleAt(rising, dy, dx, rising);
    } else {
      // The ridge has drawn in: how far in the boundary lies.
      const int found = left ? FirstRidgeBetween(v, row, s + 1, s + 2 * (l - s) / 3)
                             : FirstRidgeBetween(v, row, l - 1, s + (l - s) / 3);
      const bool rising = left ? below : !below;
      const int dx = found < 0 ? kAngleTableSize : (left ? found - s : l - found);
      value = AngleAt(rising, dy, dx, rising);
    }
    if (value == kNoAngle) continue;
    sum += value;
    ++count;
  }
  return count == 0 ? kNoAngle : sum / count;
}

double SideAngle(const TraceView& v, const RidgeLine& line, bool left) {
  const double below = SideEstimate(v, line, left, true);
  const double above = SideEstimate(v, line, left, false);
  if (below == kNoAngle || above == kNoAngle) return 0;
  if ((below > 90 && above < 90) || (below < 90 && above > 90)) return 0;
  return (below + above) / 2;
}

// Rows from row (walking by step) until the first pixel of value; -1 when
// the image ends first.
int RowsUntil(const TraceView& v, int col, int row, int step, int value) {
  for (int n = 0; row + n * step >= 0 && row + n * step < v.height(); ++n) {
    if (v.get(col, row + n * step) == value) return n;
  }
  return -1;
}

// Thickness of the first ridge met walking from row by step.
int NextRidgeThickness(const TraceView& v, int col, int row, int step) {
  const int toRidge = RowsUntil(v, col, row, step, kRidge);
  if (toRidge < 0) return 0;
  const int thickness = RowsUntil(v, col, row + toRidge * step, step, kValley);
  return thickness < 0 ? 0 : thickness;
}

// The line's own ridge (b, measured away from the valley side) and the next
// ridge across the valley (t) must both be ridge-thin and alike; failing
// that, the ridge beyond the line's own is compared instead.
bool ColumnHasEvenRidges(const TraceView& v, int col, int row, int valleySide) {
  const int ownSide = -valleySide;
  const int toValley = RowsUntil(v, col, row + 2 * ownSide, ownSide, kValley);
  const int edge = toValley < 0 ? -1 : row + 2 * ownSide + toValley * ownSide;
  const int b = toValley < 0 ? 0 : std::abs(row - edge);
  auto alike = [b](int t) { return std::abs(b - t) <= 4 && b <= 8 && t <= 8; };
  if (alike(NextRidgeThickness(v, col, row + 2 * valleySide, valleySide))) return true;
  return edge >= 0 && alike(NextRidgeThickness(v, col, edge, ownSide));
}

int TypeByThickness(const TraceView& v, const RidgeLine& line, int outer, int decidedType) {
  int passing = 0;
  for (int col = line.first; col <= line.last; ++col) {
    if (v.get(col, line.row - outer) != kRidge || v.get(col, line.row + outer) != kValley) continue;
    if (!ColumnHasEvenRidges(v, col, line.row, outer)) return 2;
    ++passing;
  }
  return passing > 0 && passing < line.last - line.first - 2 ? decidedType : 2;
}

struct Found {
  RidgeLine line;
  int searchRow = 0;
  int searchCol = 0;
  bool found = false;
};

// Scans from (row, col) for a run of more than k ridge pixels, then takes
// the widest run through that column going down the ridge.
Found FindRidgeRun(const TraceView& v, int k, int startRow, int startCol, int colLo, int colHi) {
  Found f;
  int run = 0;
  const int lastRow = v.height() - 4;
  for (int row = startRow; row <= lastRow && !f.found; ++row) {
    for (int col = row == startRow ? startCol : colLo; col <= colHi; ++col) {
      if (v.at(col, row) != kRidge) {
        run = 0;
        continue;
      }
      if (++run > k) {
        f.found = true;
        f.searchRow = row;
        f.searchCol = col;
        break;
      }
    }
  }
  if (!f.found) {
    f.line = RidgeLine{lastRow, v.width() - 1, v.width() - 1};
    return f;
  }
  int bestWidth = -1;
  for (int row = f.searchRow; row <= lastRow && v.at(f.searchCol, row) == kRidge; ++row) {
    const RidgeLine line{row, RunEnd(v, f.searchCol, row, -1), RunEnd(v, f.searchCol, row, 1)};
    if (line.width() >= bestWidth) {
      bestWidth = line.width();
      f.line = line;
    }
  }
  return f;
}

// Row of the next ridge met going down the line's middle column, or -1.
int FollowRidgeDown(const TraceView& v, const RidgeLine& line) {
  const int m = line.first + line.width() / 2;
  const int end = std::min(line.row + 3 * line.width(), v.height() - 1);
  bool valleySeen = v.get(m, line.row + 1) == kValley;
  for (int row = line.row + 2; row <= end; ++row) {
    const int p = v.get(m, row);
    if (p == kValley) valleySeen = true;
    else if (valleySeen) return row;
  }
  return -1;
}

// Widest run of the ridge band that starts at (col, row), going down while
// the column stays ridge.
RidgeLine WidestInBand(const TraceView& v, int col, int row) {
  RidgeLine best{row, col, col};
  for (int r = row; r <= v.height() - 4 && v.get(col, r) == kRidge; ++r) {
    const RidgeLine line{r, RunEnd(v, col, r, -1), RunEnd(v, col, r, 1)};
    if (line.width() >= best.width()) best = line;
  }
  return best;
}

// Widest run among the ridge bands the middle column crosses below the line
// before its fourth valley.
bool WidestBelow(const TraceView& v, const RidgeLine& line, RidgeLine& next) {
  const int m = line.first + line.width() / 2;
  int valleys = 0;
  bool inValley = false;
  bool found = false;
  for (int row = line.row + 1; row <= v.height() - 4; ++row) {
    if (v.get(m, row) == kValley) {
      if (!inValley && ++valleys > 3) break;
      inValley = true;
      continue;
    }
    inValley = false;
    if (valleys == 0) continue;
    const RidgeLine candidate{row, RunEnd(v, m, row, -1), RunEnd(v, m, row, 1)};
    if (!found || candidate.width() > next.width()) next = candidate;
    found = true;
  }
  return found;
}

struct TracedLine {
  RidgeLine line;
  int type = 2;
};

struct TraceResult {
  std::array<TracedLine, 64> lines{};
  int count = 0;
  int typeCount(int type) const {
    int n = 0;
    for (int i = 0; i < count; ++i) n += lines[static_cast<size_t>(i)].type == type;
    return n;
  }
  void add(const RidgeLine& line, int type) {
    if (count < static_cast<int>(lines.size())) lines[static_cast<size_t>(count++)] = {line, type};
  }
};

// Where a search goes on after a line it could not use: the next valley
// pixel to the right of where the run was found, else the next row.
void ResumeAfter(const TraceView& v, const Found& f, int colLo, int colHi, int& row, int& col) {
  for (int c = f.searchCol + 1; c <= colHi; ++c) {
    if (v.at(c, f.searchRow) == kValley) {
      row = f.searchRow;
      col = c;
      return;
    }
  }
  row = f.searchRow + 1;
  col = colLo;
}

// First pass, on the turned image: chains of arch- or bowl-shaped lines
// followed downwards through the ridges below them.
TraceResult TraceTurned(const TraceView& v) {
  TraceResult result;
  int row = 3;
  int col = 0;
  int k = 20;
  const int colHi = v.width() - 1;
  for (int searches = 0; searches < kMaxSearches && row < v.height() - 4; ++searches) {
    const Found f = FindRidgeRun(v, k, row, col, 0, colHi);
    if (!f.found) break;
    const int type = RidgeLineType(v, f.line);
    if (type == 2 || FollowRidgeDown(v, f.line) < 0) {
      ResumeAfter(v, f, 0, colHi, row, col);
      continue;
    }
    result.add(f.line, type);
    RidgeLine current = f.line;
    RidgeLine next;
    while (result.count < static_cast<int>(result.lines.size()) && WidestBelow(v, current, next)) {
      const int nextType = RidgeLineType(v, next);
      if (nextType == 2) {
        if (next.width() < 20) break;
        current = next;  // passed over without being counted
        continue;
      }
      result.add(next, nextType);
      current = next;
      if (FollowRidgeDown(v, next) < 0) break;
    }
    row = current.row + 4;
    col = 0;
    k = 12;
  }
  return result;
}

// Second pass, on the image itself within the window the first pass found.
TraceResult TraceUpright(const TraceView& v, int colLo, int colHi) {
  TraceResult result;
  int row = 3;
  int col = colLo;
  int k = 30;
  for (int searches = 0; searches < kMaxSearches && row < v.height() - 4; ++searches) {
    Found f = FindRidgeRun(v, k, row, col, colLo, colHi);
    if (!f.found && k == 12) f = FindRidgeRun(v, 7, row, col, colLo, colHi);
    if (!f.found) break;
    const int type = RidgeLineType(v, f.line);
    if (type == 2 || FollowRidgeDown(v, f.line) < 0) {
      ResumeAfter(v, f, colLo, colHi, row, col);
      continue;
    }
    result.add(f.line, type);
    RidgeLine previous = f.line;
    int previousType = type;
    for (;;) {
      const int below = FollowRidgeDown(v, previous);
      if (below < 0 || result.count >= static_cast<int>(result.lines.size())) break;
      const RidgeLine next = WidestInBand(v, previous.first + previous.width() / 2, below);
      const int nextType = RidgeLineType(v, next);
      const int gap = next.row - previous.row;
      const bool ridgeBelow = FollowRidgeDown(v, next) >= 0;
      const bool close = gap < 3 * previous.width();
      if (nextType == previousType && gap > 5 && close && ridgeBelow) {
        result.add(next, nextType);
      } else if (!((nextType != previousType && close && next.width() > 20 && ridgeBelow) ||
                   (nextType == previousType && gap <= 6 && ridgeBelow))) {
        break;
      }
      previous = next;
      previousType = nextType;
    }
    row = previous.row + 5;
    col = colLo;
    k = 12;
  }
  return result;
}

// Largest k - 1 (k = 2..10) such that some inner column of the line has k - 1
// ridge rows above it and k - 1 valley rows below.
int RidgeDepth(const TraceView& v, const RidgeLine& line) {
  int depth = 0;
  for (int k = 2; k <= 10; ++k) {
    for (int col = line.first + 3; col <= line.last - 3; ++col) {
      if (v.get(col, line.row - 1) != kRidge || v.get(col, line.row + 1) != kValley) continue;
      bool holds = true;
      for (int i = 1; i <= k - 1 && holds; ++i) {
        holds = v.get(col, line.row - i) == kRidge && v.get(col, line.row + i) == kValley;
      }
      if (holds) {
        depth = k - 1;
        break;
      }
    }
  }
  return depth;
}

int ReferenceRow(const TraceView& v, const TraceResult& lines) {
  if (lines.count == 0) return 0;
  int reference = lines.lines[0].line.row;
  double best = -1.0;
  for (int i = 0; i < lines.count; ++i) {
    const RidgeLine& line = lines.lines[static_cast<size_t>(i)].line;
    if (line.width() > 8) {
      const double ratio = static_cast<double>(RidgeDepth(v, line)) / line.width();
      if (best < 0) {
        best = ratio;
      } else if (ratio > best) {
        best = ratio;
        reference = line.row;
      }
    }
    if (i + 1 < lines.count) {
      const int distance = lines.lines[static_cast<size_t>(i + 1)].line.row - line.row;
      if (2 * distance > 3 * line.width()) break;
    }
  }
  return reference;
}

}  // namespace

int RidgeLineType(const TraceView& v, const RidgeLine& line) {
  const double left = SideAngle(v, line, true);
  const double right = SideAngle(v, line, false);
  if (left > 0 && left < 90 && right > 90 && right < 180) return TypeByThickness(v, line, +1, 1);
  if (left > 90 && left < 180 && right > 0 && right < 90) return TypeByThickness(v, line, -1, 3);
  return 2;
}

int RidgeTraceClass(const ImageView& image) {
  const TraceView turned(image, true);
  const TraceResult first = TraceTurned(turned);
  const int d = first.typeCount(1);
  const int e = first.typeCount(3);

  // Image column of a turned row q is width - 1 - q.
  const int widthImage = image.width;
  int c0 = 0;
  int c1 = widthImage - 1;
  if (first.count > 0) {
    const TracedLine& head = first.lines[0];
    const TracedLine& tail = first.lines[static_cast<size_t>(first.count - 1)];
    if (head.type == 1 && tail.type == 3) {
      c0 = widthImage - 1 - tail.line.row;
      c1 = widthImage - 1 - head.line.row;
    } else if (head.type == 1 && tail.type == 1) {
      c1 = widthImage - 1 - head.line.row;
    } else if (head.type == 3 && tail.type == 3) {
      c0 = widthImage - 1 - tail.line.row;
    }
  }
  if (c0 > c1) std::swap(c0, c1);

  const TraceView upright(image, false);
  const TraceResult second = TraceUpright(upright, c0, c1);
  const int c = second.typeCount(1);
  const int f = second.typeCount(3);
  const bool wholeWidth = c0 == 0 && c1 == widthImage - 1;
  const int reference = wholeWidth ? ReferenceRow(upright, second) : 0;

  if (d >= 2 && e >= 2 && f >= 2) return 1;
  if (e >= 2 && d == 0 && c >= 2) return 2;
  if (e == 0 && d >= 2 && c >= 2) return 3;
  if (e == 0 && d == 0 && c >= 2 && reference < 3 * image.height / 4) return 4;
  return 0;
}

}  // namespace zv
