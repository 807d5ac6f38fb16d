#include "Thinning.h"

#include "SkeletonWalk.h"

namespace zv {
namespace {

// For neighbour code E + 2NE + 4N + 8NW + 16W + 32SW + 64S + 128SE: 0 keep;
// 1 removable in the row pass; 2 in the column pass; 3 in either.
constexpr uint8_t kThinTable[256] = {
    0, 0, 0, 1, 0, 3, 2, 3, 0, 0, 0, 0, 2, 3, 2, 3,  //
    0, 0, 0, 0, 3, 2, 3, 2, 1, 0, 0, 0, 3, 2, 3, 2,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    1, 0, 0, 0, 3, 2, 3, 2, 1, 0, 0, 0, 3, 2, 3, 2,  //
    0, 3, 0, 3, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1,  //
    3, 2, 0, 2, 1, 0, 1, 0, 3, 2, 0, 2, 1, 0, 1, 0,  //
    2, 3, 0, 3, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1,  //
    3, 2, 0, 2, 1, 0, 1, 0, 3, 2, 0, 2, 1, 0, 1, 0,  //
    0, 1, 0, 1, 0, 3, 0, 3, 0, 0, 0, 0, 0, 3, 0, 3,  //
    0, 0, 0, 0, 0, 2, 0, 2, 0, 0, 0, 0, 0, 2, 0, 2,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 2, 0, 2, 0, 0, 0, 0, 0, 2, 0, 2,  //
    2, 3, 0, 3, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1,  //
    3, 2, 0, 2, 1, 0, 1, 0, 3, 2, 0, 2, 1, 0, 1, 0,  //
    2, 3, 0, 3, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1,  //
    3, 2, 0, 2, 1, 0, 1, 0, 3, 2, 0, 2, 1, 0, 1, 0,  //
};

constexpr uint8_t kMarked = 3;
constexpr int kSpurSteps = 6;

// Marked pixels (3) count as set, removed ones as clear.
int NeighbourCode(const ImageView& image, int x, int y) {
  auto bit = [&](int dx, int dy) { return image.at(x + dx, y + dy) & 1; };
  return bit(1, 0) | bit(1, -1) << 1 | bit(0, -1) << 2 | bit(-1, -1) << 3 | bit(-1, 0) << 4 | bit(-1, 1) << 5 |
         bit(0, 1) << 6 | bit(1, 1) << 7;
}

int NeighbourSum(const ImageView& image, int x, int y) {
  int s = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if (dx != 0 || dy != 0) s += image.at(x + dx, y + dy);
    }
  }
  return s;
}

// Walks from an ending up to six steps and marks what is to go: the whole
// piece when it ends again, the spur up to its junction when it branches
// within two steps (or within five into a plain fork).
void MarkSpur(const ImageView& image, Point ending) {
  Point path[kSpurSteps + 1];
  path[0] = ending;
  RidgeStep step = NextRidgePixel(image, path[0], kNoPoint);
  path[1] = step.next;
  int k = 1;
  while (step.count == 1 && k < kSpurSteps) {
    ++k;
    step = NextRidgePixel(image, path[k - 1], path[k - 2]);
    path[k] = step.next;
  }
  if (step.count == 1) return;
  if (step.count == 3 && k >= 3) return;
  const int n = step.count == 0 ? k : k - 1;
  for (int i = 0; i < n; ++i) image.at(path[i].x, path[i].y) = kMarked;
}

}  // namespace

void ThinSkeleton(const ImageView& image) {
  const int m = kCanvasMargin;
  for (;;) {
    bool marked = false;
    for (int y = m; y < image.height - m; ++y) {
      for (int x = m; x < image.width - m; ++x) {
        if (image.at(x, y) == 1 && kThinTable[NeighbourCode(image, x, y)] != 0) {
          image.at(x, y) = kMarked;
          marked = true;
        }
      }
    }
    if (!marked) return;
    bool removed = false;
    for (int y = m; y < image.height - m; ++y) {
      for (int x = m; x < image.width - m; ++x) {
        if (image.at(x, y) != kMarked) continue;
        const uint8_t entry = kThinTable[NeighbourCode(image, x, y)];
        if (entry == 1 || entry == 3) {
          image.at(x, y) = 0;
          removed = true;
        }
      }
    }
    for (int x = m; x < image.width - m; ++x) {
      for (int y = m; y < image.height - m; ++y) {
        if (image.at(x, y) != kMarked) continue;
        const uint8_t entry = kThinTable[NeighbourCode(image, x, y)];
        if (entry == 2 || entry == 3) {
          image.at(x, y) = 0;
          removed = true;
        }
      }
    }
    for (int y = m; y < image.height - m; ++y) {
      for (int x = m; x < image.width - m; ++x) {
        if (image.at(x, y) == kMarked) image.at(x, y) = 1;
      }
    }
    // Marked pixels that all survived would be marked again forever.
    if (!removed) return;
  }
}

void PruneSpurs(const ImageView& image) {
  const int m = kCanvasMargin;
  for (int y = m; y < image.height - m; ++y) {
    for (int x = m; x < image.width - m; ++x) {
      if (image.at(x, y) != 1) continue;
      const int s = NeighbourSum(image, x, y);
      if (s == 0) {
        image.at(x, y) = 0;
      } else if (s == 1) {
        MarkSpur(image, Point{static_cast<int16_t>(x), static_cast<int16_t>(y)});
      }
    }
  }
  for (int y = m; y < image.height - m; ++y) {
    for (int x = m; x < image.width - m; ++x) {
      if (image.at(x, y) == kMarked) image.at(x, y) = 0;
    }
  }
  ThinSkeleton(image);
}

}  // namespace zv
