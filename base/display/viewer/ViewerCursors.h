#pragma once
// The viewer's own cursors, drawn here in two colours with a transparent
// surround, each 32 x 32: an open hand (a picture that can be dragged, and
// drag-out), a grabbing hand (while panning), a thin cross with an open
// centre (where a new ROI can be drawn) and the same cross with shorter arms
// (while one is drawn). Window thread only (they are pixmaps).
#include <QCursor>

namespace tq::display {

enum class ViewerCursor {
  kOpenHand = 101,      // hot spot (7, 7)
  kGrabbingHand = 102,  // hot spot (6, 5)
  kCross = 103,         // hot spot (15, 15)
  kShortCross = 104,    // hot spot (15, 15)
};

// Made at the first call and kept for the process.
const QCursor& ViewerCursorShape(ViewerCursor which);

}  // namespace tq::display
