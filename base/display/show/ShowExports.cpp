// Show window exports: the common checks, the live-handle lookup (a
// destroyed show gives 4), the window-thread rule (6), then the work.
#include "core/ExportGate.h"
#include "display/LiveHandles.h"
#include "display/WindowHandles.h"
#include "display/show/ShowRecord.h"
#include "display/show/ShowWidget.h"

using tq::Gate;

namespace {

// Allocated once and never deleted, so the registry outlives static destruction.
tq::display::LiveHandles<TqShowRec>& LiveShows() {
  static auto* shows = new tq::display::LiveHandles<TqShowRec>;
  return *shows;
}

enum class ShowThread { kAny, kWindow };

// Order: the gate's checks, then the live lookup, then the thread rule. The shared_ptr from Find
// keeps the record alive for the whole of `work`, even if another thread destroys the show
// meanwhile.
template <typename Work>
TqResult WithShow(TqShow handle, TqResult checks, ShowThread rule, Work&& work) {
  if (checks) return checks;
  return tq::Guarded([&]() -> TqResult {
    const std::shared_ptr<TqShowRec> show = LiveShows().Find(handle);
    if (!show) return TQ_E_NULL_HANDLE;
    if (rule == ShowThread::kWindow && show->ownerThread != QThread::currentThread()) return TQ_E_WRONG_THREAD;
    return work(*show);
  });
}

// Asks the window to render again; requests made while one is on its way
// fold into it. Caller holds imageLock.
void PostShowRedraw(TqShowRec& show) {
  // exchange returns the old flag: when a redraw is already queued it renders the newest image
  // anyway, so no second message is posted. OnMessage clears the flag. A null widget means a
  // destroyed show.
  if (!show.widget || show.redrawPending.exchange(true)) return;
  show.widget->PostMessage(tq::display::kShowRedraw);
}

// For window-thread callers that do not hold imageLock yet.
void RenderNow(TqShowRec& show) {
  std::lock_guard lock(show.imageLock);
  tq::display::RenderShow(show);
}

// A null rect fails, and so does an empty one: left 10, right 10 gives zero width.
bool RectValid(const TqRect* rect) { return rect && rect->left < rect->right && rect->top < rect->bottom; }

TqResult CreateShow(TqWnd parent, TqShow* out) {
  QWidget* parentWidget = tq::display::LiveWidget(parent);
  if (!parentWidget) return TQ_E_BAD_ARGUMENT;
  auto show = std::make_shared<TqShowRec>();
  show->ownerThread = QThread::currentThread();
  auto* widget = new tq::display::ShowWidget(parentWidget, show);
  // A widget that did not take the parent is not used.
  if (!widget->parentWidget()) {
    delete widget;
    return TQ_E_FAILED;
  }
  {
    std::lock_guard lock(show->imageLock);
    show->widget = widget;
    // A 1x1 placeholder so RenderShow has a non-null target before the first resize gives the
    // client size.
    show->backBitmap = QImage(1, 1, QImage::Format_RGB32);
    tq::display::RenderShow(*show);
  }
  widget->setGeometry(-1, -1, 1, 1);
  widget->show();
  // Registered only when complete, so no lookup sees a half-made record.
  LiveShows().Add(show);
  *out = show.get();
  return TQ_OK;
}

}  // namespace

extern "C" {

TQAPI TqResult TqCreateShow(TqWnd parent, TqShow* show) {
  if (TqResult r = Gate().Out(show)) return r;
  return tq::Guarded([&]() -> TqResult {
    if (TqResult r = tq::display::WindowMakingThread()) return r;
    return CreateShow(parent, show);
  });
}

TQAPI TqResult TqDestroyShow(TqShow show) {
  return WithShow(show, Gate().Handle(show), ShowThread::kWindow, [](TqShowRec& s) {
    // Removed first so no later export finds it; `keep` holds the record until the end.
    const std::shared_ptr<TqShowRec> keep = LiveShows().Remove(&s);
    tq::display::ShowWidget* widget = nullptr;
    {
      std::lock_guard lock(s.imageLock);
      s.image.reset();
      // Taken and nulled under the lock so other threads stop reaching the widget. Dispose runs
      // after the lock is let go, because the widget's handlers take imageLock themselves.
      widget = s.widget;
      s.widget = nullptr;
      s.backBitmap = QImage();
    }
    if (widget) widget->Dispose();
    // The background settings are window-thread data and are not guarded by the lock.
    s.backImage.reset();
    return TQ_OK;
  });
}

TQAPI TqResult TqSetShowVisible(TqShow show, int32_t visible) {
  return WithShow(show, Gate().Handle(show), ShowThread::kAny, [&](TqShowRec& s) -> TqResult {
    // On the window thread the window cannot go meanwhile, and showing it
    // may render it under imageLock: the lock is not held then.
    if (QThread::currentThread() == s.ownerThread) {
      if (s.widget) s.widget->setVisible(visible != 0);
      return TQ_OK;
    }
    // Under the lock TqDestroyShow cannot null the widget meanwhile, and Run only queues, so
    // holding the lock does not block.
    std::lock_guard lock(s.imageLock);
    if (tq::display::ShowWidget* widget = s.widget)
      widget->Run([widget, visible] { widget->setVisible(visible != 0); });
    return TQ_OK;
  });
}

TQAPI TqResult TqSetShowPosition(TqShow show, const TqRect* rect) {
  return WithShow(show, Gate().Handle(show).Arg(RectValid(rect)), ShowThread::kWindow, [&](TqShowRec& s) -> TqResult {
    if (s.widget) {
      // RectValid guarantees a positive width and height.
      s.widget->setGeometry(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
      s.widget->update();
    }
    return TQ_OK;
  });
}

TQAPI TqResult TqSetShowBkColor(TqShow show, uint32_t color) {
  return WithShow(show, Gate().Handle(show), ShowThread::kWindow, [&](TqShowRec& s) -> TqResult {
    s.backColor = color;
    RenderNow(s);
    return TQ_OK;
  });
}

TQAPI TqResult TqSetShowBkImage(TqShow show, TqImage image) {
  return WithShow(show, Gate().Handle(show), ShowThread::kWindow, [&](TqShowRec& s) -> TqResult {
    std::lock_guard lock(s.imageLock);
    // The show is rendered again whatever the copy returned, and that result is passed on.
    const TqResult result = tq::display::CopyImageRoi(image, &s.backImage);
    tq::display::RenderShow(s);
    return result;
  });
}

TQAPI TqResult TqWriteImageToShow(TqShow show, TqImage image) {
  return WithShow(show, Gate().Handle(show).In(image), ShowThread::kAny, [&](TqShowRec& s) -> TqResult {
    // The copy is made before taking the lock, so copying does not hold up rendering.
    tq::display::OwnedImage copy;
    if (TqResult r = tq::display::CopyImageRoi(image, &copy)) return r;
    std::lock_guard lock(s.imageLock);
    s.image = std::move(copy);
    PostShowRedraw(s);
    return TQ_OK;
  });
}

TQAPI TqResult TqClearShowImage(TqShow show) {
  return WithShow(show, Gate().Handle(show), ShowThread::kAny, [](TqShowRec& s) {
    std::lock_guard lock(s.imageLock);
    s.image.reset();
    PostShowRedraw(s);
    return TQ_OK;
  });
}

// Every output is optional. TQ_E_NOT_READY when no image was written or it was cleared.
TQAPI TqResult TqGetImageOfShow(TqShow show, int32_t* width, int32_t* height, int32_t* type) {
  return WithShow(show, Gate().Handle(show), ShowThread::kAny, [&](TqShowRec& s) -> TqResult {
    std::lock_guard lock(s.imageLock);
    if (!s.image) return TQ_E_NOT_READY;
    if (width) *width = s.image->width;
    if (height) *height = s.image->height;
    if (type) *type = s.image->type;
    return TQ_OK;
  });
}

TQAPI TqResult TqCreateImageFromShow(TqShow show, TqImage* image) {
  return WithShow(show, Gate().Handle(show).Out(image), ShowThread::kAny, [&](TqShowRec& s) -> TqResult {
    std::lock_guard lock(s.imageLock);
    if (!s.image) return TQ_E_NOT_READY;
    // Cloned under the lock, so a concurrent write cannot swap the image halfway through.
    return tq::CloneImageRecord(*s.image, image);
  });
}

}  // extern "C"
