// A plain top-level window for callers without a toolkit of their own, so
// that they have something to parent viewers and show windows to.
#include <QWidget>
#include <mutex>
#include <string>
#include <unordered_set>

#include "core/ExportGate.h"
#include "display/WindowHandles.h"

namespace {

// Windows made here; only these may be destroyed through the export.
std::unordered_set<const QWidget*>& TopLevelWindows() {
  static auto* windows = new std::unordered_set<const QWidget*>;
  return *windows;
}

}  // namespace

extern "C" {

TQAPI TqResult TqCreateTopLevelWindow(const wchar_t* title, int32_t width, int32_t height, TqWnd* window) {
  if (TqResult r = tq::Gate().Out(window).Arg(width > 0 && height > 0)) return r;
  return tq::Guarded([&]() -> TqResult {
    if (TqResult r = tq::display::WindowMakingThread()) return r;
    auto* widget = new QWidget;
    if (title) widget->setWindowTitle(QString::fromWCharArray(title));
    widget->resize(width, height);
    widget->show();
    TopLevelWindows().insert(widget);
    *window = tq::display::HandleOf(widget);
    return TQ_OK;
  });
}

TQAPI TqResult TqDestroyTopLevelWindow(TqWnd window) {
  if (TqResult r = tq::Gate().Handle(window)) return r;
  return tq::Guarded([&]() -> TqResult {
    if (!tq::display::OnGuiThread()) return TQ_E_WRONG_THREAD;
    auto* widget = reinterpret_cast<QWidget*>(window);
    if (!TopLevelWindows().erase(widget)) return TQ_E_BAD_ARGUMENT;
    delete widget;
    return TQ_OK;
  });
}

}  // extern "C"
