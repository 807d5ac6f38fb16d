// Shows a viewer on a real X display (run under Xvfb): the live picture of
// the virtual document camera, written from its streaming thread, with a
// red time-stamp watermark and grey mode.
// Saves a screenshot of the window to the path given and checks what it
// shows: grey picture pixels and the red stamp kept red.
//   tq_viewer_screenshot <out.png>
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "TqBase.h"

namespace {

void Pump(int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
}

// Frames go from the camera's streaming thread straight to the viewer, as
// the application's frame callback does.
void WriteFrame(TqCamera, TqImage image, void* viewer) { TqWriteImageToViewer(static_cast<TqViewer>(viewer), image); }

int Fail(const char* what) {
  std::fprintf(stderr, "viewer screenshot: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Fail("usage: tq_viewer_screenshot <out.png>");
  setenv("TQ_VIRTUAL_DEVICES", "1", 1);
  QApplication app(argc, argv);
  if (TqInitSdk() != TQ_OK) return Fail("SDK not started");
  TqWnd window = nullptr;
  if (TqCreateTopLevelWindow(L"TqBase viewer", 960, 720, &window) != TQ_OK) return Fail("no window");
  TqViewer viewer = nullptr;
  if (TqCreateViewer(window, nullptr, nullptr, &viewer) != TQ_OK) return Fail("no viewer");
  const TqRect whole{0, 0, 960, 720};
  TqSetViewerPosition(viewer, &whole);

  TqFontInfo fontInfo{};
  fontInfo.height = -40;
  fontInfo.weight = 700;
  std::wcscpy(fontInfo.faceName, L"微软雅黑");
  TqFont font = nullptr;
  TqCreateFont(&fontInfo, &font);
  WatermarkInfo stamp{};
  stamp.type = TQ_WATERMARK_TEXT;
  stamp.mask = 0x7f;
  std::wcscpy(stamp.text, L"2026-12-12 08:30:15 扫描");
  stamp.font = font;
  stamp.color = 0x0000FF;  // red
  stamp.opacity = 255;
  stamp.position = TQ_WATERMARK_BOTTOM_RIGHT;
  stamp.size = 400;
  TqWatermark mark = nullptr;
  if (TqAddViewerWatermark(viewer, &stamp, &mark) != TQ_OK) return Fail("watermark refused");
  TqEnableViewerColorTransform(viewer, TQ_VIEWER_COLOR_GRAY);
  TqSetViewerFrText(viewer, L"实时预览 LIVE");

  // The virtual document camera is listed after the machine's own cameras.
  TqDeviceMgr devices = nullptr;
  TqCamera camera = nullptr;
  int32_t count = 0;
  if (TqCreateDeviceMgr(nullptr, nullptr, &devices) != TQ_OK) return Fail("no device manager");
  if (TqGetDeviceCount(devices, TQ_DEVICE_VIDEO, &count) != TQ_OK || count < 1) return Fail("no camera listed");
  if (TqCreateCamera(devices, count - 1, &camera) != TQ_OK) return Fail("camera not made");
  if (TqOpenCameraStream(camera, WriteFrame, viewer) != TQ_OK) return Fail("camera does not stream");

  // The screen is looked at until it shows the picture, as long as a busy
  // machine takes to stream and paint it.
  auto* top = reinterpret_cast<QWidget*>(window);
  QImage shot;
  int grey = 0, red = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  do {
    Pump(200);
    shot = top->screen()->grabWindow(top->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    grey = red = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QRgb p = shot.pixel(x, y);
        if (qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qRed(p) > 20) ++grey;
        if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60) ++red;
      }
  } while ((grey < shot.width() * shot.height() / 4 || red < 200) && std::chrono::steady_clock::now() < deadline);
  TqCloseCameraStream(camera);
  if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[1]))) return Fail("screenshot not saved");
  std::printf("screenshot %dx%d: %d grey pixels, %d red stamp pixels\n", shot.width(), shot.height(), grey, red);

  TqDestroyCamera(camera);
  TqDestroyDeviceMgr(devices);
  TqDestroyViewer(viewer);
  TqDestroyTopLevelWindow(window);
  TqDestroyFont(font);
  TqDeinitSdk();
  if (grey < shot.width() * shot.height() / 4) return Fail("the picture is not grey");
  if (red < 200) return Fail("the time stamp is not red");
  return 0;
}
