// Shows both camera dialogs on a real X display (run under Xvfb) through
// their exports, on the virtual document camera, saves a screenshot of each
// and closes them: the stream-format dialog with OK, the property dialog
// with Cancel. The language follows the locale of the run.
//   tq_dialog_screenshots <out-prefix>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "TqBase.h"
#include "capture/dialogs/PinDialog.h"
#include "capture/dialogs/PropertyDialog.h"

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "dialog screenshots: %s\n", what);
  return 1;
}

// Once the modal dialog is up: save it, then close it with `close`.
template <typename Dialog, typename Close>
void WhenShown(const std::string& path, bool* seen, Close close) {
  QTimer::singleShot(400, [=] {
    auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      if (QWidget* other = QApplication::activeModalWidget()) other->close();
      return;
    }
    *seen = dialog->grab().save(QString::fromStdString(path));
    close(*dialog);
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Fail("usage: tq_dialog_screenshots <out-prefix>");
  setenv("TQ_VIRTUAL_DEVICES", "1", 1);
  QApplication app(argc, argv);
  if (TqInitSdk() != TQ_OK) return Fail("SDK not started");
  TqDeviceMgr manager = nullptr;
  TqCamera camera = nullptr;
  if (TqCreateDeviceMgr(nullptr, nullptr, &manager) != TQ_OK) return Fail("no device manager");
  int32_t count = 0;
  TqGetDeviceCount(manager, TQ_DEVICE_VIDEO, &count);
  for (int32_t i = 0; i < count && !camera; ++i) {
    wchar_t name[TQ_DEVICE_TEXT_MAX];
    if (TqGetDeviceCameraName(manager, i, name, nullptr) == TQ_OK && std::wcsstr(name, L"Virtual"))
      TqCreateCamera(manager, i, &camera);
  }
  if (!camera) return Fail("no virtual camera");
  const std::string prefix = argv[1];

  bool pinSeen = false, propertySeen = false;
  WhenShown<tq::capture::PinDialog>(prefix + "-format.png", &pinSeen, [](tq::capture::PinDialog& dialog) {
    // Another size, then OK: the camera takes it.
    dialog.sizes()->setCurrentIndex(dialog.sizes()->count() - 1);
    dialog.accept();
  });
  if (TqShowCameraPinDlg(camera, nullptr) != TQ_OK) return Fail("format dialog not shown");
  WhenShown<tq::capture::PropertyDialog>(prefix + "-properties.png", &propertySeen,
                                         [](tq::capture::PropertyDialog& dialog) { dialog.reject(); });
  if (TqShowCameraFilterDlg(camera, nullptr) != TQ_OK) return Fail("property dialog not shown");
  if (!pinSeen || !propertySeen) return Fail("a dialog was not seen");

  TqDestroyCamera(camera);
  TqDestroyDeviceMgr(manager);
  TqDeinitSdk();
  std::printf("saved %s-format.png and %s-properties.png\n", prefix.c_str(), prefix.c_str());
  return 0;
}
