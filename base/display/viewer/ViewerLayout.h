#pragma once
// Where the displayed frame lies in the client area, and how the window
// lays it out again when its size or the frame's size changes. Float
// arithmetic as the picture rectangle is kept (float32, no rounding).
#include <QRect>
#include <optional>

#include "display/viewer/ViewerRecord.h"

namespace tq::display {

struct ClientRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct Fit {
  ViewRect rect;
  int32_t valid = 0;
};

// The frame fitted (or stretched) into the client rectangle: natural size
// and centred when it fits, else scaled down with its aspect kept.
Fit FitViewerRect(const ClientRect& client, int32_t stretch, int32_t width, int32_t height);

struct Anchor {
  int32_t x;
  int32_t y;
};
// Resizes the picture rectangle to newWidth x newHeight, keeping the picture
// point under the anchor (or the centre) in place, then pushes it back so
// that it never leaves a gap at a window edge, centring it on an axis where
// it is smaller than the window. Nothing when `fit.valid` is 0.
void PlaceViewerZoomRect(Fit& fit, const ClientRect& client, float newWidth, float newHeight,
                         std::optional<Anchor> anchor);

// The client rectangle of the viewer's window (from the paint bitmap).
ClientRect ViewerClient(const TqViewerRec& viewer);

// Window handlers: a new client size (the bitmaps are made again), and a
// new frame published (re-layout on a changed size, then repaint). Each
// sends event 1 when it made a new layout; window thread, no lock held.
void OnViewerResize(TqViewerRec& viewer, int32_t width, int32_t height);
void OnViewerRedrawMessage(TqViewerRec& viewer);

// Zooms the picture to newWidth x newHeight about the anchor or the centre,
// shows the zoom badge and repaints. Caller holds overlayLock on the window
// thread.
void ApplyViewerZoom(TqViewerRec& viewer, float newWidth, float newHeight, std::optional<Anchor> anchor);

// Calls the notify callback (window thread, no viewer lock held).
void NotifyViewer(TqViewerRec& viewer, int32_t event, intptr_t param);

}  // namespace tq::display
