/*
 * Widens the box of the scan lines that decoded a linear code until it covers the bars' full
 * height. A threshold halfway between the darkest and lightest pixel of the middle scan line
 * splits dark from light. Edges counts the dark-light changes on that line, and the box then grows
 * one scan line at a time on each side. Growth goes on while the next line still crosses at least
 * half that many edges (never fewer than 2). Line lets one counter walk a row (step 1) or a column
 * (step = stride).
 */
#include "LinearCodeExtent.h"

#include <algorithm>

namespace tq::engines {
namespace {

// Pixels along one scan line: `count` pixels from `first`, `step` bytes apart.
struct Line {
  const uint8_t* first;
  int32_t count;
  int32_t step;
};

// Counts the changes between dark (below the threshold) and light along the line; pixels 10, 200,
// 10 with threshold 105 give 2. The first pixel is always read, so count must be at least 1.
int32_t Edges(const Line& line, int32_t threshold) {
  int32_t edges = 0;
  bool dark = line.first[0] < threshold;
  for (int32_t i = 1; i < line.count; ++i) {
    const bool d = line.first[static_cast<intptr_t>(i) * line.step] < threshold;
    edges += d != dark;
    dark = d;
  }
  return edges;
}

}  // namespace

PixelBox LinearCodeExtent(const GreyView& picture, const PixelBox& lines) {
  // Left and top are clamped into [0, size-1] and right and bottom into [1, size], so every scan
  // index stays inside the picture.
  PixelBox box{std::clamp(lines.left, 0, picture.width - 1), std::clamp(lines.top, 0, picture.height - 1),
               std::clamp(lines.right, 1, picture.width), std::clamp(lines.bottom, 1, picture.height)};
  // A box that is empty after clamping is returned as it is, without any scanning.
  if (box.right <= box.left || box.bottom <= box.top) return box;
  // A square box is scanned by rows.
  const bool across = box.right - box.left >= box.bottom - box.top;  // lines run left to right
  // Scan line number `n` (a row, or a column for upright lines).
  auto lineAt = [&](int32_t n) {
    return across ? Line{picture.pixels + static_cast<intptr_t>(n) * picture.stride + box.left, box.right - box.left, 1}
                  : Line{picture.pixels + static_cast<intptr_t>(box.top) * picture.stride + n, box.bottom - box.top,
                         picture.stride};
  };
  const int32_t first = across ? box.top : box.left, last = across ? box.bottom : box.right;
  const int32_t limit = across ? picture.height : picture.width;
  const Line middle = lineAt((first + last - 1) / 2);
  int32_t darkest = 255, lightest = 0;
  for (int32_t i = 0; i < middle.count; ++i) {
    const int32_t v = middle.first[static_cast<intptr_t>(i) * middle.step];
    darkest = std::min(darkest, v), lightest = std::max(lightest, v);
  }
  // Rounds up: darkest 20 and lightest 221 give 121.
  const int32_t threshold = (darkest + lightest + 1) / 2;
  // 30 edges on the middle line want 15 on each neighbour; 3 edges give 1, which is raised to 2.
  const int32_t wanted = std::max(2, Edges(middle, threshold) / 2);
  // high is exclusive, so lineAt(high) is the first line outside the box; growth also stops at the
  // picture's edge (limit).
  int32_t low = first, high = last;
  while (low > 0 && Edges(lineAt(low - 1), threshold) >= wanted) --low;
  while (high < limit && Edges(lineAt(high), threshold) >= wanted) ++high;
  if (across)
    box.top = low, box.bottom = high;
  else
    box.left = low, box.right = high;
  return box;
}

}  // namespace tq::engines
