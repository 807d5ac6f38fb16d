#include "BinaryCleanup.h"

#include <array>

#include "OriginalRows.h"

namespace zv {
namespace {

// Neighbour sets (E + 2N + 4W + 8S + 16NE + 32NW + 64SW + 128SE) of a ridge
// pixel that is only a lone pixel or sticks out of one side.
constexpr std::array<bool, 256> MakeLoneRidgeIndexes() {
  std::array<bool, 256> lone{};
  for (int i : {0, 1, 2, 4, 8, 16, 17, 18, 32, 34, 36, 48, 50, 64, 68, 72, 96, 100, 128, 129, 136, 144, 145, 192, 200}) {
    lone[static_cast<size_t>(i)] = true;
  }
  return lone;
}
constexpr std::array<bool, 256> kLoneRidge = MakeLoneRidgeIndexes();

// Directions of the boundary trace, in the order it turns through them.
constexpr int kTraceDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};  // S SE E NE N NW W SW
constexpr int kTraceDy[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kMaxContour = 40;

inline bool Before(Point a, Point b) { return a.y < b.y || (a.y == b.y && a.x < b.x); }

// Traces the boundary from start; true when it closes on start with fewer
// than 40 entries and without passing above it.
bool TraceSmallBoundary(const ImageView& image, Point start, std::array<Point, kMaxContour>& contour, int& length) {
  contour[0] = start;
  length = 1;
  Point at = start;
  int direction = 0;
  for (;;) {
    int k = 0;
    for (; k < 8; ++k) {
      const int d = (direction + k) % 8;
      if (image.get(at.x + kTraceDx[d], at.y + kTraceDy[d]) == 1) {
        at = Point{static_cast<int16_t>(at.x + kTraceDx[d]), static_cast<int16_t>(at.y + kTraceDy[d])};
        direction = (direction + k + 5) % 8;  // d + k - 3
        break;
      }
    }
    if (at == start) return true;
    if (Before(at, start)) return false;
    if (length + 1 >= kMaxContour) return false;
    contour[static_cast<size_t>(length++)] = at;
  }
}

bool InContour(const std::array<Point, kMaxContour>& contour, int length, Point p) {
  for (int i = 0; i < length; ++i) {
    if (contour[static_cast<size_t>(i)] == p) return true;
  }
  return false;
}

}  // namespace

void SmoothBinaryRidges(const ImageView& image, const BlockMap& map) {
  FilterInsideMargin3x3(image, [&](int x, int y, const uint8_t* n, const uint8_t* c, const uint8_t* s, uint8_t* out) {
    if (map.ofPixel(x, y) == 0) {
      out[x] = 0;
      return;
    }
    const int sides = c[x + 1] + 2 * n[x] + 4 * c[x - 1] + 8 * s[x];
    if (c[x] != 0) {
      const int index = sides + 16 * n[x + 1] + 32 * n[x - 1] + 64 * s[x - 1] + 128 * s[x + 1];
      out[x] = kLoneRidge[static_cast<size_t>(index)] ? 0 : 1;
    } else {
      out[x] = (sides == 7 || sides == 11 || sides == 13 || sides == 14 || sides == 15) ? 1 : 0;
    }
  });
}

void FillSmallHoles(const ImageView& image) {
  std::array<Point, kMaxContour> contour{};
  for (int y = 1; y < image.height - 1; ++y) {
    for (int x = 1; x < image.width - 1; ++x) {
      if (image.at(x, y) != 1 || image.at(x, y + 1) != 0 || image.at(x - 1, y + 1) != 1) continue;
      int length = 0;
      const Point start{static_cast<int16_t>(x), static_cast<int16_t>(y)};
      if (!TraceSmallBoundary(image, start, contour, length)) continue;
      for (int i = 0; i < length; ++i) {
        const Point p = contour[static_cast<size_t>(i)];
        if (image.get(p.x + 1, p.y) != 0) continue;
        // The next ridge pixel to the right is looked for within the row
        // only: a hole never spans a row end.
        int next = p.x + 1;
        while (next < image.width && image.at(next, p.y) != 1) ++next;
        if (next >= image.width) continue;
        if (!InContour(contour, length, Point{static_cast<int16_t>(next), p.y})) continue;
        for (int fill = p.x + 1; fill < next; ++fill) image.at(fill, p.y) = 1;
      }
    }
  }
}

}  // namespace zv
