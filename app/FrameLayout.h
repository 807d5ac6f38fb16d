#pragma once
// Geometry of the main window: its first size, the tool groups' rows, and the
// places of the viewer and the thumbnail strip. Rectangles are in the
// window's client coordinates.
#include <QRect>
#include <QSize>
#include <QString>
#include <vector>

namespace scanner {

// The first size on a work area: two thirds of its width but at least 986,
// and a height of width / 1.5 but no more than the work area's.
QSize FirstWindowSize(const QSize& workArea);

// A window's place fitted into a work area (both in screen coordinates) as a
// restored geometry is: no larger than the area, and moved the least that
// brings it wholly inside. A place inside the area is kept as it is.
QRect FitToWorkArea(const QRect& place, const QRect& workArea);

struct ToolGroup {
  QString name;
  bool visible = true;
  int width = 70;
};

struct ToolRows {
  std::vector<QRect> places;  // per group, in the toolbar; empty when hidden
  int height = 70;            // the toolbar's height
};

// Lays the visible groups out left to right from x = 2 in rows 70 high,
// starting a new row when a group would end beyond clientWidth - 4. The
// first group placed never wraps.
ToolRows LayoutToolGroups(const std::vector<ToolGroup>& groups, int clientWidth);

// The viewer's and the strip's places below a toolbar `toolbarHeight` high;
// with the strip's column closed the viewer takes its room.
QRect ViewerPlace(const QRect& client, int toolbarHeight, bool stripShown);
QRect StripPlace(const QRect& client, int toolbarHeight);

// The focus-loss rule of a popup under an option: its option is deselected
// unless the main window has the focus and the cursor is over that option
// (whose own click then toggles it).
bool DeselectOnFocusLoss(bool optionSelected, bool mainWindowActive, bool cursorOverOption);

}  // namespace scanner
