/*
 * Computes tile rectangles, content size, drop insertion points and scroll clamping from a
 * Layout's plain numbers, along with scroll-bar scaling, zoom steps and picture fitting. The
 * Layout methods place tiles through TileRect and Columns, so painting and hit tests use the same
 * positions. A row lays tiles left to right and a column top to bottom. A grid wraps them into
 * Columns() columns, spreading the spare width between them. Rectangles are content positions
 * minus the scroll offsets.
 */
#include "display/thumbnail/ThumbnailGeometry.h"

#include <algorithm>
#include <cmath>

namespace tq::thumbnail {
namespace {

constexpr int32_t kMargin = 10;
constexpr int32_t kGap = 5;

// Rounds halves toward positive infinity: 2.5 gives 3, -2.5 gives -2.
int32_t RoundHalfUp(double value) { return static_cast<int32_t>(std::floor(value + 0.5)); }

}  // namespace

// 15 is the two margins less one gap; for example, client 400 and tile 74 give 385 / 79 = 4
// columns. A narrow client gives 0 or fewer columns, which ActsAsColumn treats as a column.
int32_t Layout::Columns() const { return (clientWidth - 15) / (tileWidth + kGap); }

Rect Layout::TileRect(int32_t index) const {
  int32_t x = kMargin, y = kMargin;
  if (mode == kRow) {
    x = index * (tileWidth + kGap) + kMargin;
  } else if (ActsAsColumn()) {
    y = index * (tileHeight + kGap) + kMargin;
  } else {
    // Columns spread over the client width with the same margin on each side.
    const int32_t cols = Columns();
    // Reached only with at least 2 columns, so cols - 1 is never zero. With client 400, tile 74
    // and 4 columns: (400 - 296 - 20) / 3 = 28, so the pitch is 102 and the last tile ends at 3 *
    // 102 + 10 + 74 = 390, leaving 10 on the right.
    const int32_t pitch = tileWidth + (clientWidth - cols * tileWidth - 2 * kMargin) / (cols - 1);
    x = (index % cols) * pitch + kMargin;
    y = (index / cols) * (tileHeight + kGap) + kMargin;
  }
  // Right and bottom are exclusive, matching Rect::Contains.
  return {x - scrollX, y - scrollY, x + tileWidth - scrollX, y + tileHeight - scrollY};
}

Size Layout::ContentSize() const {
  if (count == 0) return {clientWidth, clientHeight};
  if (mode == kRow)
    return {std::max(count * (tileWidth + kGap) + 15, clientWidth), std::max(tileHeight + 20, clientHeight)};
  if (ActsAsColumn())
    return {std::max(tileWidth + 20, clientWidth), std::max(count * (tileHeight + kGap) + 15, clientHeight)};
  const int32_t cols = Columns();
  // Rows are (count - 1) / cols + 1; for example, 9 default tiles in 4 columns make 3 rows, with
  // height 91 + 2 * 96 + 20 = 303.
  return {clientWidth, std::max(tileHeight + ((count - 1) / cols) * (tileHeight + kGap) + 20, clientHeight)};
}

int32_t Layout::InsertIndex(int32_t x, int32_t y) const {
  for (int32_t i = 0; i < count; ++i) {
    const Rect r = TileRect(i);
    bool before = false;
    if (mode == kRow) {
      // In a row only x matters: the drop goes before the first tile whose centre is right of the
      // point.
      before = (2 * r.left + tileWidth) / 2 > x;
    } else if (mode == kColumn) {
      before = (2 * r.top + tileHeight) / 2 > y;
    } else if (Columns() < 2) {
      before = r.bottom > y;
    } else {
      // A point above the row this tile starts, or left of and above its far corner.
      const bool rowStartAbove = r.left == kMargin && r.top != kMargin && y < r.top - kGap;
      before = rowStartAbove || (x < r.right && y < r.bottom);
    }
    if (before) return i;
  }
  // The point passed every tile, so the drop goes after the last one.
  return count;
}

void Layout::ClampScroll() {
  const Size content = ContentSize();
  // std::clamp needs lo <= hi, so the upper bound is raised to 0 when the content is smaller than
  // the client.
  scrollX = std::clamp(scrollX, 0, std::max(0, content.width - clientWidth));
  scrollY = std::clamp(scrollY, 0, std::max(0, content.height - clientHeight));
}

void Layout::ScrollIntoView(int32_t index) {
  // Each side is tested against the rectangle from before any shift, and the offsets are left for
  // the caller to clamp.
  const Rect r = TileRect(index);
  if (r.left < 0) scrollX += r.left;
  if (r.top < 0) scrollY += r.top;
  if (r.right > clientWidth) scrollX += r.right - clientWidth;
  if (r.bottom > clientHeight) scrollY += r.bottom - clientHeight;
}

ScrollBarState ScrollBar(int32_t content, int32_t client, int32_t offset) {
  // Hidden, with zeros, when everything fits; the content <= 0 test also keeps the divisions below
  // from dividing by zero.
  if (content <= client || content <= 0) return {};
  // For example, content 1000, client 400 and offset 300 give page 4000 and position 3000.
  return {true, RoundHalfUp(double(kScrollRange) * client / content),
          RoundHalfUp(double(kScrollRange) * offset / content)};
}

int32_t OffsetOfBarPosition(int32_t position, int32_t content) {
  // The inverse of ScrollBar's position: position 3000 over content 1000 gives offset 300.
  return RoundHalfUp(double(position) * content / kScrollRange);
}

Size ZoomIn(Size tile) {
  // Width grows by 4 and height by 3 per step, each capped on its own.
  return {std::min(tile.width + 4, kMaxZoomInWidth), std::min(tile.height + 3, kMaxZoomInHeight)};
}

Size ZoomOut(Size tile) {
  // Steps down by 4 and 3, stopping at the minimum rather than passing it.
  return {tile.width >= kMinTileWidth + 4 ? tile.width - 4 : kMinTileWidth,
          tile.height >= kMinTileHeight + 3 ? tile.height - 3 : kMinTileHeight};
}

Size ZoomFromRatio(int32_t ratio) {
  // Maps ratio 0..10000 onto 0..162 extra pixels, then rounds down to a multiple of 4. For
  // example, ratio 5000 gives c = 81, width 74 + 80 = 154 and height (462 - 30) / 4 + 43 = 151.
  const int32_t c = ratio * 162 / kMaxZoomRatio;
  const int32_t width = kMinTileWidth + c - (c % 4);
  return {width, (3 * width - 30) / 4 + 43};
}

// The inverse of the width mapping: width 74 gives 0 and width 236 gives 10000.
int32_t ZoomRatioOf(int32_t tileWidth) { return (tileWidth * 10000 - 740000) / 162; }

Rect FitRect(int32_t width, int32_t height, const Rect& box) {
  // 64-bit sides keep the cross products below from overflowing.
  const int64_t bw = box.Width(), bh = box.Height();
  if (width <= bw && height <= bh)
    return {(box.left - width + box.right) / 2, (box.top - height + box.bottom) / 2,
            (box.left + width + box.right) / 2, (box.top + height + box.bottom) / 2};
  // Compares aspect ratios without dividing. This is true when the picture is relatively taller
  // than the box, so the height fills the box and the width shrinks: 200x400 into 100x100 gives
  // width 50, centred.
  if (bh * width < bw * height) {
    const auto nw = static_cast<int32_t>(bh * width / height);
    return {(box.left - nw + box.right) / 2, box.top, (box.left + nw + box.right) / 2, box.bottom};
  }
  // Otherwise the width fills the box and the height scales; 400x200 into 100x100 gives height 50,
  // centred.
  const auto nh = static_cast<int32_t>(bw * height / width);
  return {box.left, (box.top - nh + box.bottom) / 2, box.right, (box.top + nh + box.bottom) / 2};
}

}  // namespace tq::thumbnail
