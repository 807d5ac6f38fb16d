/*
 * Computes the main window's geometry from plain sizes: work area, client rectangle, toolbar
 * height and group widths. It makes no widget calls; FrameWnd passes the sizes in and applies the
 * rectangles it gets back.
 */
#include "app/FrameLayout.h"

#include <algorithm>

namespace scanner {
namespace {

constexpr int kRowHeight = 70;

// A rectangle from exclusive right and bottom edges.
QRect Edges(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }

}  // namespace

QSize FirstWindowSize(const QSize& workArea) {
  // A work area 1920 wide gives 1280 × 853. One 1200 wide gives 986 (since 800 < 986) × 657.
  const int width = std::max(workArea.width() * 2 / 3, 986);
  const int height = std::min(workArea.height(), static_cast<int>(width / 1.5));
  return QSize(width, height);
}

QRect FitToWorkArea(const QRect& place, const QRect& workArea) {
  const QSize size = place.size().boundedTo(workArea.size());
  // The size is bounded first, so the clamp's upper limit is never below its lower one. For
  // example, a place 500 wide at x 1800 on an area from 0 to 1920 moves to x 1420.
  const int x = std::clamp(place.x(), workArea.x(), workArea.x() + workArea.width() - size.width());
  const int y = std::clamp(place.y(), workArea.y(), workArea.y() + workArea.height() - size.height());
  return QRect(QPoint(x, y), size);
}

ToolRows LayoutToolGroups(const std::vector<ToolGroup>& groups, int clientWidth) {
  ToolRows rows;
  rows.places.resize(groups.size());
  int x = 2;
  int y = 0;
  bool first = true;
  for (size_t i = 0; i < groups.size(); ++i) {
    const ToolGroup& group = groups[i];
    if (!group.visible) continue;
    // A group wraps only when something already sits on the row. The + 4 keeps a 4-pixel margin at
    // the right.
    if (!first && x + group.width + 4 > clientWidth) {
      x = 2;
      y += kRowHeight;
    }
    first = false;
    rows.places[i] = QRect(x, y, group.width, kRowHeight);
    x += group.width;
  }
  // The height covers the last row used; with no visible groups it is one row, 70.
  rows.height = y + kRowHeight;
  return rows;
}

QRect ViewerPlace(const QRect& client, int toolbarHeight, bool stripShown) {
  const int right = client.left() + client.width();
  const int bottom = client.top() + client.height();
  // With the strip shown, the viewer stops 201 from the right, 20 short of the strip's left edge
  // at right − 181.
  return Edges(1, toolbarHeight + 37, right - (stripShown ? 201 : 21), bottom - 41);
}

QRect StripPlace(const QRect& client, int toolbarHeight) {
  const int right = client.left() + client.width();
  const int bottom = client.top() + client.height();
  return Edges(right - 181, toolbarHeight + 87, right - 1, bottom - 83);
}

bool DeselectOnFocusLoss(bool optionSelected, bool mainWindowActive, bool cursorOverOption) {
  return optionSelected && !(mainWindowActive && cursorOverOption);
}

}  // namespace scanner
