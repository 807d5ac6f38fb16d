// Camera dialog exports: the common checks, then a modal dialog on the
// calling thread, which must be the GUI thread.
#include <QApplication>

#include "capture/dialogs/CameraControls.h"
#include "capture/dialogs/PinDialog.h"
#include "capture/dialogs/PropertyDialog.h"
#include "core/ExportGate.h"
#include "display/WindowHandles.h"

using tq::Gate;
using tq::Guarded;
namespace capture = tq::capture;

namespace {

// 1 no application object to show a dialog with; 6 not its GUI thread.
template <typename Dialog>
TqResult RunModal(TqCamera camera, TqWnd owner) {
  if (!tq::display::HasGuiApplication()) return TQ_E_FAILED;
  if (!tq::display::OnGuiThread()) return TQ_E_WRONG_THREAD;
  std::unique_ptr<capture::CameraControls> controls = capture::OpenDialogControls(camera);
  Dialog dialog(*controls, capture::CurrentDlgLanguage(), owner ? tq::display::LiveWidget(owner) : nullptr);
  dialog.exec();
  return TQ_OK;
}

}  // namespace

extern "C" {

TQAPI TqResult TqShowCameraPinDlg(TqCamera camera, TqWnd owner) {
  if (TqResult r = Gate().Handle(camera)) return r;
  return Guarded([&] { return RunModal<capture::PinDialog>(camera, owner); });
}

TQAPI TqResult TqShowCameraFilterDlg(TqCamera camera, TqWnd owner) {
  if (TqResult r = Gate().Handle(camera)) return r;
  return Guarded([&] { return RunModal<capture::PropertyDialog>(camera, owner); });
}

}  // extern "C"
