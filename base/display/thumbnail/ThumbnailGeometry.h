#pragma once
// Tile geometry of the strip's three layouts, the scroll arithmetic and the
// zoom steps. Pure functions of the layout's numbers, so that painting, hit
// tests, the drop mark and the scroll bars all agree.
#include <cstdint>

namespace tq::thumbnail {

constexpr int32_t kMinTileWidth = 74;
constexpr int32_t kMinTileHeight = 91;
constexpr int32_t kMaxZoomInWidth = 236;
constexpr int32_t kMaxZoomInHeight = 187;
constexpr int32_t kMaxZoomRatio = 10000;
// Scroll bars run over ten-thousandths of the content, whatever its size.
constexpr int32_t kScrollRange = 10000;

enum Mode : int32_t { kRow = 1, kColumn = 2, kGrid = 3 };

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool Intersects(const Rect& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
  bool operator==(const Rect&) const = default;
};

struct Size {
  int32_t width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

struct Layout {
  int32_t mode = kGrid;
  int32_t tileWidth = kMinTileWidth;
  int32_t tileHeight = kMinTileHeight;
  int32_t clientWidth = 0;
  int32_t clientHeight = 0;
  int32_t scrollX = 0;
  int32_t scrollY = 0;
  int32_t count = 0;

  // Grid columns; a grid of fewer than 2 columns lays out as one column.
  int32_t Columns() const;
  bool ActsAsColumn() const { return mode == kColumn || (mode == kGrid && Columns() < 2); }

  // Tile i in client pixels after scrolling; i == count is the slot after the last.
  Rect TileRect(int32_t index) const;
  // The scrollable content, never smaller than the client area.
  Size ContentSize() const;
  // Where files dropped at a client point go: 0..count.
  int32_t InsertIndex(int32_t x, int32_t y) const;
  // Scroll offsets brought into 0 .. content - client.
  void ClampScroll();
  // Scroll offsets that bring tile i wholly into view (unclamped).
  void ScrollIntoView(int32_t index);
};

// A scroll bar's page and position in ten-thousandths of the content, both
// rounded to the nearest (halves upward); hidden when the content fits.
struct ScrollBarState {
  bool visible = false;
  int32_t page = 0;
  int32_t position = 0;
};
ScrollBarState ScrollBar(int32_t content, int32_t client, int32_t offset);
// The offset for a bar position (ten-thousandths of the content).
int32_t OffsetOfBarPosition(int32_t position, int32_t content);

// Zoom steps and the ratio of a tile size.
Size ZoomIn(Size tile);
Size ZoomOut(Size tile);
Size ZoomFromRatio(int32_t ratio);
int32_t ZoomRatioOf(int32_t tileWidth);

// Fits a width x height picture into the box: kept and centred when it fits,
// else scaled down to the box keeping its aspect.
Rect FitRect(int32_t width, int32_t height, const Rect& box);

}  // namespace tq::thumbnail
