/*
 * Reads the eight neighbours of a skeleton pixel to classify it, and walks a ridge one pixel at a
 * time. NextRidgePixel leaves out the pixel it came from and treats two touching neighbours as one
 * stroke, so a ridge with diagonal corners counts as a single line.
 */
#include "SkeletonWalk.h"

#include <cstdlib>

namespace zv {
namespace {

inline bool Set(const ImageView& image, int x, int y) { return image.get(x, y) != 0; }

inline bool SideNeighbours(Point a, Point b) {
  return (a.y == b.y && std::abs(a.x - b.x) == 1) || (a.x == b.x && std::abs(a.y - b.y) == 1);
}

}  // namespace

int ClassifySkeletonPixel(const ImageView& image, int x, int y) {
  const bool n = Set(image, x, y - 1);
  const bool s = Set(image, x, y + 1);
  const bool w = Set(image, x - 1, y);
  const bool e = Set(image, x + 1, y);
  const bool nw = Set(image, x - 1, y - 1);
  const bool ne = Set(image, x + 1, y - 1);
  const bool sw = Set(image, x - 1, y + 1);
  const bool se = Set(image, x + 1, y + 1);
  // The bools add as 0 or 1, giving the number of set neighbours.
  const int count = n + s + w + e + nw + ne + sw + se;
  switch (count) {
    case 0: return kIsolatedPixel;
    case 1: return kEndingPixel;
    case 2: return kRidgePixel;
    case 3: {
      // A side neighbour together with a diagonal next to it forms one stroke, so three such
      // neighbours act as two.
      const bool touching = (n && (nw || ne)) || (s && (sw || se)) || (w && (nw || sw)) || (e && (ne || se));
      return touching ? kRidgePixel : kBifurcationPixel;
    }
    default: return kComplexPixel;
  }
}

Point FirstRidgeNeighbour(const ImageView& image, Point centre, Point excluded1, Point excluded2) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const Point p{static_cast<int16_t>(centre.x + dx), static_cast<int16_t>(centre.y + dy)};
      if (p == centre || p == excluded1 || p == excluded2) continue;
      if (Set(image, p.x, p.y)) return p;
    }
  }
  // Returning the centre means no neighbour was found, so callers compare the result with centre.
  return centre;
}

RidgeStep NextRidgePixel(const ImageView& image, Point current, Point previous) {
  // A previous step that stayed in place passes current as previous, and the walk then ends with
  // count 0.
  if (current == previous) return {current, 0};
  Point found[8];
  int k = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const Point p{static_cast<int16_t>(current.x + dx), static_cast<int16_t>(current.y + dy)};
      if (p == current || p == previous || !Set(image, p.x, p.y)) continue;
      found[k++] = p;
    }
  }
  if (k == 0) return {current, 0};
  if (k == 1) return {found[0], 1};
  if (k >= 3) return {current, 3};
  const Point a = found[0];
  const Point b = found[1];
  const bool hasPrevious = !(previous == kNoPoint);
  // A pixel touching the one we came from is the corner of a diagonal step,
  // not a branch.
  if (hasPrevious && SideNeighbours(a, previous)) return {b, 1};
  if (hasPrevious && SideNeighbours(b, previous)) return {a, 1};
  // With no previous pixel, two touching pixels in one row always include the one in current's
  // column, and that pixel is taken. For example, from (5,5) with (4,4) and (5,4) set, the step
  // goes to (5,4).
  if (a.y == b.y && std::abs(a.x - b.x) == 1) return {Point{current.x, a.y}, 1};
  if (a.x == b.x && std::abs(a.y - b.y) == 1) return {Point{a.x, current.y}, 1};
  // Two neighbours that do not touch mean the ridge branches here.
  return {current, 2};
}

}  // namespace zv
