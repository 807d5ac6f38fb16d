/*
 * Handles the viewer's mouse, wheel, timer, file-drag and full-screen input, together with the ROI
 * and zoom changes it leads to. A left press picks a mode and stores it in mouseMode: pan, draw a
 * new ROI, or move or resize the shown ROI by a side or corner. Mouse moves then change viewRect
 * or editRect, in client pixels, under overlayLock. The release turns editRect into a ratio in
 * ten-thousandths, which SetViewerRoiRatio publishes through the frame pipeline. ZoomViewer sizes
 * the picture between its fitted size and twenty times the frame. Full screen reparents the widget
 * into a frameless top-level window and back.
 */
#include "display/viewer/ViewerInput.h"

#include <QDrag>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cwchar>

#include "display/viewer/ViewerCursors.h"
#include "display/viewer/ViewerFrames.h"
#include "display/viewer/ViewerMessages.h"
#include "display/viewer/ViewerPainter.h"
#include "display/viewer/ViewerWidget.h"
#include "platform/Text.h"

namespace tq::display {
namespace {

// Each zoom step multiplies or divides the picture's width and height by 1.2.
constexpr float kZoomStep = 1.2f;
// The picture may grow to 20 times the frame's size: a 1000×500 frame can reach 20000×10000.
constexpr float kMaxZoomFactor = 20.0f;
constexpr float kEpsilon = 0.001f;
// A press within 4 client pixels on either side of an ROI edge grabs that edge.
constexpr float kBand = 4.0f;
// The drag callback fills up to 64 paths, each of at most 512 wide characters.
constexpr int kMaxDragFiles = 64;
constexpr int kDragPathChars = 512;

// ROI handles stored in mouseMode beside kMouseNone, kMousePan and kMouseDraw. CursorForMode
// switches over kMousePan, kMouseDraw and all of these, so their values must stay distinct.
enum MouseMode : int32_t {
  kMove = 11,
  kTopLeft = 12,
  kBottomRight = 13,
  kTopRight = 14,
  kBottomLeft = 15,
  kLeft = 16,
  kRight = 17,
  kTop = 18,
  kBottom = 19
};

// Adds 0.5 and truncates, so positive values round half up: 2.5 gives 3.
int32_t Round(float value) { return static_cast<int32_t>(value + 0.5f); }

// The ROI in client pixels (caller checked displayRoiSet and viewValid).
ViewRect RoiClientRect(const TqViewerRec& v) {
  // Scales frame pixels by the view size over the frame size: with a frame 640 wide, a view 320
  // wide starting at 10 and roi.left 100, the left side is 10 + 100 × 320 / 640 = 60.
  const float W = v.displayFrame->width, H = v.displayFrame->height;
  const ViewRect& r = v.viewRect;
  const ImageROI& roi = v.displayRoi;
  return ViewRect{r.left + roi.left * r.Width() / W, r.top + roi.top * r.Height() / H,
                  r.left + r.Width() * roi.right / W, r.top + r.Height() * roi.bottom / H};
}

// With a side at 100, the values 96 to 104 count as near.
bool Near(float value, float side) { return side - kBand <= value && value <= side + kBand; }

// The ROI drag a press at (x, y) would start, or 0.
int32_t RoiHit(const ViewRect& roi, float x, float y) {
  // The interior must lie more than kBand inside every side, so an ROI 8 pixels wide or less
  // offers no move. Corners are tested before sides, so a corner wins where both match.
  const bool insideX = roi.left + kBand < x && x < roi.right - kBand;
  const bool insideY = roi.top + kBand < y && y < roi.bottom - kBand;
  if (insideX && insideY) return kMove;
  if (Near(x, roi.left) && Near(y, roi.top)) return kTopLeft;
  if (Near(x, roi.right) && Near(y, roi.bottom)) return kBottomRight;
  if (Near(x, roi.right) && Near(y, roi.top)) return kTopRight;
  if (Near(x, roi.left) && Near(y, roi.bottom)) return kBottomLeft;
  if (Near(x, roi.left) && insideY) return kLeft;
  if (Near(x, roi.right) && insideY) return kRight;
  if (Near(y, roi.top) && insideX) return kTop;
  if (Near(y, roi.bottom) && insideX) return kBottom;
  return 0;
}

// True when the picture sticks out past the client area on any side; only then can it be panned.
bool Overhangs(const TqViewerRec& v, const ClientRect& c) {
  const ViewRect& r = v.viewRect;
  return r.left < c.left - kEpsilon || r.right > c.right + kEpsilon || r.top < c.top - kEpsilon ||
         r.bottom > c.bottom + kEpsilon;
}

// Half-open: x equal to c.right is outside.
bool InClient(const ClientRect& c, int32_t x, int32_t y) { return x >= c.left && x < c.right && y >= c.top && y < c.bottom; }

void RefreshCursor(TqViewerRec& viewer) {
  if (viewer.widget) viewer.widget->RefreshCursor();
}

// Clips the edited rectangle to the picture, side by side.
void ClipToView(ViewRect& e, const ViewRect& r) {
  e.left = std::clamp(e.left, r.left, r.right);
  e.right = std::clamp(e.right, r.left, r.right);
  e.top = std::clamp(e.top, r.top, r.bottom);
  e.bottom = std::clamp(e.bottom, r.top, r.bottom);
}

// A dragged side that passed its opposite: the two swap and the handle
// becomes its mirror.
void MirrorIfCrossed(TqViewerRec& v) {
  // When the left handle is dragged from 90 to 120 while the right side is at 100, the sides swap
  // and kLeft becomes kRight, so the same drag goes on moving the new right side.
  ViewRect& e = v.editRect;
  int32_t& mode = v.mouseMode;
  if (e.left > e.right) {
    std::swap(e.left, e.right);
    static const std::pair<int32_t, int32_t> across[] = {{kTopLeft, kTopRight}, {kBottomRight, kBottomLeft}, {kLeft, kRight}};
    for (auto [a, b] : across) {
      if (mode == a) { mode = b; break; }
      if (mode == b) { mode = a; break; }
    }
  }
  if (e.top > e.bottom) {
    std::swap(e.top, e.bottom);
    static const std::pair<int32_t, int32_t> across[] = {{kTopLeft, kBottomLeft}, {kBottomRight, kTopRight}, {kTop, kBottom}};
    for (auto [a, b] : across) {
      if (mode == a) { mode = b; break; }
      if (mode == b) { mode = a; break; }
    }
  }
}

void ResizeEdit(TqViewerRec& v, float dx, float dy) {
  ViewRect& e = v.editRect;
  // Only the sides that the handle owns move; a kMove mode is handled by MoveEdit instead.
  switch (v.mouseMode) {
    case kTopLeft: e.left += dx; e.top += dy; break;
    case kBottomRight: e.right += dx; e.bottom += dy; break;
    case kTopRight: e.right += dx; e.top += dy; break;
    case kBottomLeft: e.left += dx; e.bottom += dy; break;
    case kLeft: e.left += dx; break;
    case kRight: e.right += dx; break;
    case kTop: e.top += dy; break;
    case kBottom: e.bottom += dy; break;
    default: break;
  }
  MirrorIfCrossed(v);
  // Mirroring comes before clipping, so the clipped rectangle always has left ≤ right and top ≤
  // bottom.
  ClipToView(e, v.viewRect);
}

void MoveEdit(TqViewerRec& v, float dx, float dy) {
  ViewRect& e = v.editRect;
  const ViewRect& r = v.viewRect;
  // The size is kept, and a push past an edge snaps the rectangle to that edge. With the view at
  // 0..300 and the edit at 250..290, dx 30 gives 280..320, which becomes 260..300.
  const float w = e.Width(), h = e.Height();
  e.left += dx; e.right += dx; e.top += dy; e.bottom += dy;
  if (e.left < r.left) { e.left = r.left; e.right = std::min(r.right, e.left + w); }
  if (e.right > r.right) { e.right = r.right; e.left = std::max(r.left, e.right - w); }
  if (e.top < r.top) { e.top = r.top; e.bottom = std::min(r.bottom, e.top + h); }
  if (e.bottom > r.bottom) { e.bottom = r.bottom; e.top = std::max(r.top, e.bottom - h); }
}

void Pan(TqViewerRec& v, const ClientRect& c, float dx, float dy) {
  ViewRect& r = v.viewRect;
  const float w = r.Width(), h = r.Height();
  // The picture moves only while it overhangs on the side being pulled in, and stops where its
  // edge meets the client edge: left −50 with dx 80 stops at 0.
  if (dx > 0 && r.left < c.left - kEpsilon) {
    r.left = std::min<float>(c.left, r.left + dx);
    r.right = r.left + w;
  } else if (dx < 0 && r.right > c.right + kEpsilon) {
    r.right = std::max<float>(c.right, r.right + dx);
    r.left = r.right - w;
  }
  if (dy > 0 && r.top < c.top - kEpsilon) {
    r.top = std::min<float>(c.top, r.top + dy);
    r.bottom = r.top + h;
  } else if (dy < 0 && r.bottom > c.bottom + kEpsilon) {
    r.bottom = std::max<float>(c.bottom, r.bottom + dy);
    r.top = r.bottom - h;
  }
}

// The cursor of a drag in progress (or that a press would start).
QCursor CursorForMode(int32_t mode) {
  switch (mode) {
    case kMousePan: return ViewerCursorShape(ViewerCursor::kGrabbingHand);
    case kMouseDraw: return ViewerCursorShape(ViewerCursor::kShortCross);
    case kMove: return Qt::SizeAllCursor;
    case kTopLeft: case kBottomRight: return Qt::SizeFDiagCursor;
    case kTopRight: case kBottomLeft: return Qt::SizeBDiagCursor;
    case kLeft: case kRight: return Qt::SizeHorCursor;
    case kTop: case kBottom: return Qt::SizeVerCursor;
    default: return Qt::ArrowCursor;
  }
}

Qt::DropAction SystemDragLoop(QWidget* source, QMimeData* data) {
  // exec runs the drag until it is dropped or cancelled and returns the action taken; copy is the
  // default.
  auto* drag = new QDrag(source);
  drag->setMimeData(data);
  return drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

// Replaced through SetViewerDragLoop.
DragLoop dragLoop = &SystemDragLoop;

// Only the window thread writes the flag; other threads read it under the
// lock (TqIsViewerFullScreen).
void SetFullScreenFlag(TqViewerRec& viewer, int32_t on) {
  std::lock_guard lock(viewer.overlayLock);
  viewer.fullScreen = on;
}

void DragFilesOut(TqViewerRec& viewer) {
  ViewerInputState& in = viewer.input;
  ViewerWidget* widget = viewer.widget;
  if (!widget || !in.dragFilesProc) return;
  // make_unique value-initialises the array, so every slot the callback leaves unfilled is an
  // empty string and is skipped below.
  auto paths = std::make_unique<wchar_t[][kDragPathChars]>(kMaxDragFiles);
  int32_t count = 0, deleteAfter = 0;
  // Drops are switched off for the whole drag, so the viewer does not take the files it is sending
  // out.
  widget->setAcceptDrops(false);
  in.dragFilesProc(&viewer, paths.get(), &count, &deleteAfter, in.dragFilesUser);
  // The callback's count and terminators are not trusted.
  count = std::clamp(count, 0, kMaxDragFiles);
  QList<QUrl> urls;
  QStringList files;
  for (int32_t i = 0; i < count; ++i) {
    // wcsnlen stops at 512 characters, so an entry without a terminator is read no further than
    // its own slot.
    const size_t length = wcsnlen(paths[i], kDragPathChars);
    const QString path = QString::fromWCharArray(paths[i], static_cast<qsizetype>(length));
    if (path.isEmpty()) continue;
    files << path;
    urls << QUrl::fromLocalFile(path);
  }
  if (!urls.isEmpty()) {
    auto* data = new QMimeData;
    data->setUrls(urls);
    const Qt::DropAction action = dragLoop(widget, data);
    // Only a target that moved the files takes them over: a cancelled or
    // copied drag leaves them where they are.
    if (deleteAfter && action == Qt::MoveAction)
      for (const QString& file : files) QFile::remove(file);
  }
  // viewer.widget is read again once the callback and the drag loop have returned.
  if (viewer.widget) {
    viewer.widget->setAcceptDrops(true);
    RefreshCursor(viewer);
  }
}

}  // namespace

bool RoiRatioValid(const RoiRatio& r) {
  // Each side is in ten-thousandths of the frame, from 0 to 10000, and the rectangle must have a
  // positive width and height.
  return r.left >= 0 && r.top >= 0 && r.right <= 10000 && r.bottom <= 10000 && r.left < r.right && r.top < r.bottom;
}

void SetViewerRoiRatio(TqViewerRec& viewer, const RoiRatio* ratio) {
  {
    // The edit is reset in a block of its own and released before frameLock is taken, because
    // PublishViewerFrame takes overlayLock inside frameLock.
    std::lock_guard lock(viewer.overlayLock);
    ResetViewerRoiEdit(viewer);
  }
  {
    std::lock_guard lock(viewer.frameLock);
    // A null ratio removes the ROI and stores kWholeRoiRatio.
    viewer.roiSet = ratio ? 1 : 0;
    viewer.roiRatio = ratio ? *ratio : kWholeRoiRatio;
    // Forces the publish to drop the overlays, as a change of frame size would.
    viewer.frameChanged = 1;
    PublishViewerFrame(viewer);
  }
  viewer.detectWakeEvent.Set();
  NotifyViewer(viewer, TQ_VIEWER_EVENT_ROI, 0);
}

void SetViewerStatus(TqViewerRec& viewer, int32_t status) {
  // Asking for the status already set does nothing; a real change abandons any drag in progress.
  if (status == viewer.status) return;
  {
    std::lock_guard lock(viewer.overlayLock);
    ResetViewerRoiEdit(viewer);
    RedrawViewer(viewer, false);
    viewer.status = status;
  }
  RefreshCursor(viewer);
}

void ZoomViewer(TqViewerRec& viewer, ZoomOp op, int32_t ratio, std::optional<Anchor> anchor) {
  intptr_t param = ratio;
  {
    std::lock_guard lock(viewer.overlayLock);
    const TqImageRec* frame = viewer.displayFrame.get();
    // With no frame, every size below is 0.
    const float W = frame ? frame->width : 0, H = frame ? frame->height : 0;
    const Fit fit = FitViewerRect(ViewerClient(viewer), viewer.stretch, static_cast<int32_t>(W), static_cast<int32_t>(H));
    const float fw = fit.rect.Width(), fh = fit.rect.Height();
    const float mw = kMaxZoomFactor * W, mh = kMaxZoomFactor * H;
    const float cw = viewer.viewRect.Width(), ch = viewer.viewRect.Height();
    // Sizes are compared in whole percent of the frame width, so a size in the same percent as a
    // cap snaps to that cap. With W 1000, a width of 19996 is 2000 percent, which equals the
    // maximum.
    const auto percent = [W](float width) { return W > 0 ? Round(100 * width / W) : 0; };
    const auto capMax = [&](float& nw, float& nh) {
      if (nw > mw - kEpsilon || nh > mh - kEpsilon || percent(nw) == percent(mw)) nw = mw, nh = mh;
    };
    const auto capFit = [&](float& nw, float& nh) {
      if (nw < fw + kEpsilon || nh < fh + kEpsilon || percent(nw) == percent(fw)) nw = fw, nh = fh;
    };
    float nw = 0, nh = 0;
    switch (op) {
      // 100 percent: the frame's own size, with no cap applied.
      case ZoomOp::kOriginal:
        nw = W, nh = H;
        break;
      case ZoomOp::kIn:
        // Already at the maximum: return without a layout or a notification.
        if (std::fabs(cw - mw) < kEpsilon && std::fabs(ch - mh) < kEpsilon) return;
        nw = kZoomStep * cw, nh = kZoomStep * ch;
        capMax(nw, nh);
        break;
      case ZoomOp::kOut:
        if (std::fabs(cw - fw) < kEpsilon && std::fabs(ch - fh) < kEpsilon) return;
        nw = cw / kZoomStep, nh = ch / kZoomStep;
        capFit(nw, nh);
        break;
      case ZoomOp::kRatio:
        // The ratio runs linearly from the fitted size at 0 to the maximum at 10000. For a
        // 1000×500 frame fitted at 800×400, ratio 5000 gives 800 + 19200 × 0.5 = 10400 wide.
        nw = fw + (mw - fw) * ratio / 10000, nh = fh + ratio * (mh - fh) / 10000;
        capMax(nw, nh);
        capFit(nw, nh);
        break;
    }
    ApplyViewerZoom(viewer, nw, nh, anchor);
    // With no frame the fitted and the largest picture are both empty: the
    // ratio is 0 rather than 0 / 0.
    if (op != ZoomOp::kRatio) param = mw - fw > 0 ? Round((nw - fw) * 10000 / (mw - fw)) : 0;
  }
  // Notified after overlayLock is released.
  NotifyViewer(viewer, TQ_VIEWER_EVENT_LAYOUT, param);
}

// Full screen is a window of its own in the window manager's full-screen
// state, which a manager keeps over the whole screen whatever it would do
// with a plain window of that size; the geometry is set too, for a display
// without a manager. Tool: no task bar entry.
namespace {

void ShowFullScreenWindow(ViewerWidget* widget, QScreen* screen) {
  // A null parent makes the widget a top-level window.
  widget->setParent(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::Tool);
  if (screen) widget->setGeometry(screen->geometry());
  widget->setWindowState(Qt::WindowFullScreen);
  widget->show();
  widget->CoverScreen();
  widget->raise();
  widget->activateWindow();
}

// The state goes before the window: a child that kept it would make the
// next entry no change of state at all, and the manager would never be
// asked again.
void ReturnToParent(TqViewerRec& viewer) {
  ViewerWidget* widget = viewer.widget;
  widget->StopCoveringScreen();
  widget->setWindowState(widget->windowState() & ~Qt::WindowFullScreen);
  widget->setParent(viewer.parentWnd.data(), Qt::Widget);
}

}  // namespace

void EnterViewerFullScreen(TqViewerRec& viewer) {
  ViewerWidget* widget = viewer.widget;
  if (viewer.fullScreen || !widget) return;
  // Saved in the widget's own geometry terms and put back by LeaveViewerFullScreen.
  viewer.input.savedPlacement = widget->geometry();
  // Falls back to the primary screen when the widget reports none.
  ShowFullScreenWindow(widget, widget->screen() ? widget->screen() : QGuiApplication::primaryScreen());
  // The flag is set only after the window is shown.
  SetFullScreenFlag(viewer, 1);
  NotifyViewer(viewer, TQ_VIEWER_EVENT_FULLSCREEN, 0);
}

// A manager gives a tool window the full-screen state when the window maps
// with it, but may take it away when the mapped window's size hints change
// (openbox does: a tool window may not be made full screen later). So the
// window is made anew on the screen as it is now, as on entry.
namespace {

void RemakeFullScreenWindow(TqViewerRec& viewer, ViewerWidget* widget, QScreen* screen) {
  ReturnToParent(viewer);
  ShowFullScreenWindow(widget, screen);
  NotifyViewer(viewer, TQ_VIEWER_EVENT_FULLSCREEN, 0);
}

}  // namespace

void RefitViewerFullScreen(TqViewerRec& viewer) {
  ViewerWidget* widget = viewer.widget;
  QScreen* screen = widget ? widget->screen() : nullptr;
  // Nothing happens when the window already covers its screen exactly.
  if (!viewer.fullScreen || !screen || widget->geometry() == screen->geometry()) return;
  RemakeFullScreenWindow(viewer, widget, screen);
}

// For the same reason as the refit, the state is not asked of the mapped
// window but given to a new one.
void RestoreViewerFullScreen(TqViewerRec& viewer) {
  ViewerWidget* widget = viewer.widget;
  // A minimized window, or a widget that is not a top-level window, is left alone.
  if (!viewer.fullScreen || !widget || !widget->isWindow() || widget->isMinimized()) return;
  QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
  if (widget->isFullScreen() && screen && widget->geometry() == screen->geometry()) return;
  RemakeFullScreenWindow(viewer, widget, screen);
}

void LeaveViewerFullScreen(TqViewerRec& viewer) {
  ViewerWidget* widget = viewer.widget;
  if (!viewer.fullScreen || !widget) return;
  ReturnToParent(viewer);
  widget->setGeometry(viewer.input.savedPlacement);
  widget->show();
  SetFullScreenFlag(viewer, 0);
  NotifyViewer(viewer, TQ_VIEWER_EVENT_FULLSCREEN, 0);
}

TqResult EnableViewerTimer(TqViewerRec& viewer, int32_t intervalMs, ViewerTimerProc proc, void* user) {
  // A second enable while the timer runs returns TQ_E_BUSY without changing the callback;
  // DisableViewerTimer must come first.
  if (viewer.input.timerOn) return TQ_E_BUSY;
  viewer.input.timerProc = proc;
  viewer.input.timerUser = user;
  viewer.input.timerOn = 1;
  // Without a widget the callback is stored and the flag is set, but no timer is started.
  if (viewer.widget) viewer.widget->StartTimer(kTimerUser, intervalMs);
  return TQ_OK;
}

void DisableViewerTimer(TqViewerRec& viewer) {
  if (viewer.widget) viewer.widget->StopTimer(kTimerUser);
  viewer.input.timerOn = 0;
  viewer.input.timerProc = nullptr;
  viewer.input.timerUser = nullptr;
}

void OnViewerUserTimer(TqViewerRec& viewer) {
  if (viewer.input.timerProc) viewer.input.timerProc(&viewer, viewer.input.timerUser);
}

void OnViewerLeftDown(TqViewerRec& viewer, int32_t x, int32_t y) {
  // While file dragging is on, every left press starts a file drag and never starts an ROI drag or
  // a pan.
  if (viewer.input.dragFilesOn) return DragFilesOut(viewer);
  {
    std::lock_guard lock(viewer.overlayLock);
    const ClientRect client = ViewerClient(viewer);
    // A press outside the client area, or with no valid view, returns without refreshing the
    // cursor.
    if (!viewer.viewValid || !InClient(client, x, y)) return;
    const ViewRect& r = viewer.viewRect;
    // While an ROI is shown, a press can act only on that ROI; drawing and panning are not reached
    // whatever the status.
    if (viewer.displayRoiSet && viewer.displayFrame) {
      const ViewRect roi = RoiClientRect(viewer);
      if (const int32_t hit = RoiHit(roi, x, y)) {
        viewer.mouseMode = hit;
        // The edit starts as the shown ROI in client pixels, so the first move changes it from
        // where it is.
        viewer.editRect = roi;
        viewer.editRectOn = 1;
        viewer.lastMouseX = x;
        viewer.lastMouseY = y;
        RedrawViewer(viewer, false);
      }
    } else if (viewer.status == TQ_VIEWER_STATUS_DRAW_ROI && x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
      viewer.mouseMode = kMouseDraw;
      viewer.lastMouseX = x;
      viewer.lastMouseY = y;
    } else if (viewer.status == TQ_VIEWER_STATUS_PAN && Overhangs(viewer, client)) {
      viewer.mouseMode = kMousePan;
      viewer.lastMouseX = x;
      viewer.lastMouseY = y;
    }
  }
  RefreshCursor(viewer);
}

void OnViewerMouseMove(TqViewerRec& viewer, int32_t x, int32_t y) {
  {
    std::lock_guard lock(viewer.overlayLock);
    viewer.mouseInside = 1;
    // mouseInside is updated even when nothing is being dragged.
    if (!viewer.viewValid || viewer.mouseMode == kMouseNone) return;
    const float dx = static_cast<float>(x - viewer.lastMouseX), dy = static_cast<float>(y - viewer.lastMouseY);
    const ViewRect& r = viewer.viewRect;
    if (viewer.mouseMode == kMousePan) {
      Pan(viewer, ViewerClient(viewer), dx, dy);
      RedrawViewer(viewer, true);
      // For panning the last position moves each time, so each delta is measured from the previous
      // move.
      viewer.lastMouseX = x;
      viewer.lastMouseY = y;
      return;
    }
    if (viewer.mouseMode == kMouseDraw) {
      ViewRect& e = viewer.editRect;
      // In draw mode lastMouseX/Y stay at the press point, and the rectangle spans from there to
      // the cursor, cut to the picture.
      const float ax = viewer.lastMouseX, ay = viewer.lastMouseY;
      e = ViewRect{std::max(std::min<float>(ax, x), r.left), std::max(std::min<float>(ay, y), r.top),
                   std::min(std::max<float>(ax, x), r.right), std::min(std::max<float>(ay, y), r.bottom)};
      // A rectangle thinner than kEpsilon is emptied and hidden, so a release then makes no ROI.
      if (e.Width() < kEpsilon || e.Height() < kEpsilon) {
        e = ViewRect{};
        viewer.editRectOn = 0;
      } else {
        viewer.editRectOn = 1;
      }
      RedrawViewer(viewer, false);
      return;
    }
    if (viewer.mouseMode == kMove)
      MoveEdit(viewer, dx, dy);
    else
      ResizeEdit(viewer, dx, dy);
    RedrawViewer(viewer, false);
    // The last position follows the cursor only while it is over the picture, so after the cursor
    // leaves and comes back, the delta is measured from its last point on the picture.
    if (r.left <= x && x < r.right) viewer.lastMouseX = x;
    if (r.top <= y && y < r.bottom) viewer.lastMouseY = y;
  }
}

void OnViewerLeftUp(TqViewerRec& viewer) {
  std::optional<RoiRatio> made;
  {
    std::lock_guard lock(viewer.overlayLock);
    if (viewer.mouseMode == kMousePan) {
      viewer.mouseMode = kMouseNone;
      viewer.lastMouseX = viewer.lastMouseY = -1;
    } else if (viewer.mouseMode != kMouseNone) {
      // Converts each side to frame pixels and then to ten-thousandths. With the view starting at
      // 10 and 320 wide, a frame 640 wide and e.left at 60, p is 100 and the side is 1562.5 + 0.5,
      // truncated to 1563.
      if (viewer.viewValid && viewer.editRectOn && viewer.displayFrame) {
        const float W = viewer.displayFrame->width, H = viewer.displayFrame->height;
        const ViewRect& r = viewer.viewRect;
        const ViewRect& e = viewer.editRect;
        const auto side = [](float value, float origin, float size, float extent) {
          const float p = (value - origin) * extent / size;
          return static_cast<int32_t>(p * 10000 / extent + 0.5f);
        };
        made = RoiRatio{side(e.left, r.left, r.Width(), W), side(e.top, r.top, r.Height(), H),
                        side(e.right, r.left, r.Width(), W), side(e.bottom, r.top, r.Height(), H)};
      }
      viewer.editRectOn = 0;
      viewer.editRect = ViewRect{};
      RedrawViewer(viewer, false);
      viewer.lastMouseX = viewer.lastMouseY = -1;
      viewer.mouseMode = kMouseNone;
    }
  }
  // Applied after overlayLock is released, since SetViewerRoiRatio takes both locks itself; a
  // ratio that fails RoiRatioValid is dropped.
  if (made && RoiRatioValid(*made)) SetViewerRoiRatio(viewer, &*made);
  RefreshCursor(viewer);
}

void OnViewerDoubleClick(TqViewerRec& viewer) {
  bool roiShown;
  {
    std::lock_guard lock(viewer.overlayLock);
    roiShown = viewer.viewValid && viewer.displayRoiSet;
  }
  // An ROI that is shown is cleared first; only when there is none does the double-click leave
  // full screen.
  if (roiShown) {
    SetViewerRoiRatio(viewer, nullptr);
    RefreshCursor(viewer);
  } else if (viewer.fullScreen) {
    LeaveViewerFullScreen(viewer);
  }
}

void OnViewerRightDown(TqViewerRec& viewer) {
  // Takes focus on every right press, even when there is no ROI to clear.
  if (viewer.widget) viewer.widget->setFocus();
  bool roiShown;
  {
    std::lock_guard lock(viewer.overlayLock);
    roiShown = viewer.viewValid && viewer.displayRoiSet;
  }
  if (!roiShown) return;
  SetViewerRoiRatio(viewer, nullptr);
  RefreshCursor(viewer);
}

void OnViewerWheel(TqViewerRec& viewer, int32_t x, int32_t y, int32_t delta) {
  if (!InClient(ViewerClient(viewer), x, y)) return;
  // A positive delta zooms in and any other zooms out, anchored at the cursor; the ratio argument
  // is unused for these ops.
  ZoomViewer(viewer, delta > 0 ? ZoomOp::kIn : ZoomOp::kOut, 0, Anchor{x, y});
}

void OnViewerMouseLeave(TqViewerRec& viewer) {
  std::lock_guard lock(viewer.overlayLock);
  viewer.mouseInside = 0;
}

QCursor ViewerCursorAt(TqViewerRec& viewer, int32_t x, int32_t y, bool leftHeld) {
  // The checks go in this order: file drag, invalid view, drag in progress, shown ROI, draw
  // status, then pan. Outside draw status, the hand shows only when the picture overhangs the
  // client area.
  if (viewer.input.dragFilesOn) return ViewerCursorShape(ViewerCursor::kOpenHand);
  std::lock_guard lock(viewer.overlayLock);
  if (!viewer.viewValid) return Qt::ArrowCursor;
  if (viewer.mouseMode != kMouseNone) return CursorForMode(viewer.mouseMode);
  // RoiHit returns 0 away from the ROI, and CursorForMode then falls back to the arrow.
  if (viewer.displayRoiSet && viewer.displayFrame) return CursorForMode(RoiHit(RoiClientRect(viewer), x, y));
  const ViewRect& r = viewer.viewRect;
  const bool onPicture = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
  if (viewer.status == TQ_VIEWER_STATUS_DRAW_ROI) {
    if (!onPicture) return Qt::ArrowCursor;
    return ViewerCursorShape(leftHeld ? ViewerCursor::kShortCross : ViewerCursor::kCross);
  }
  if (!Overhangs(viewer, ViewerClient(viewer))) return Qt::ArrowCursor;
  return ViewerCursorShape(leftHeld ? ViewerCursor::kGrabbingHand : ViewerCursor::kOpenHand);
}

void OnViewerDrop(TqViewerRec& viewer, const QMimeData& data) {
  const QList<QUrl> urls = data.urls();
  // Only the first URL is used, and only when it names a local file.
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  // The whole path: paths here run far beyond the 260 characters of old.
  const std::wstring path = urls.first().toLocalFile().toStdWString();
  TqImage image = nullptr;
  // A file that does not load is ignored silently.
  if (TqLoadImage(path.c_str(), TQ_IMAGE_COLOR, &image) != TQ_OK) return;
  // WriteViewerFrame copies the image's ROI into the viewer's own buffer before the loaded image
  // is destroyed.
  WriteViewerFrame(viewer, *image);
  TqDestroyImage(image);
}

// Passing null brings back the system drag loop.
void SetViewerDragLoop(DragLoop loop) { dragLoop = loop ? loop : &SystemDragLoop; }

}  // namespace tq::display
