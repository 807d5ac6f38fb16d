// Capture end to end on the real SDK with the virtual document camera: the
// detected page is saved deskewed, counter names continue after the files
// present; the watermarks and turns of the main window reach the viewer.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <fstream>

#include "AppTestSupport.h"
#include "app/FrameTools.h"
#include "app/FrameWnd.h"
#include "support/TestEnv.h"

namespace scannertest {
namespace {

namespace fs = std::filesystem;

// Brightness of the image's pixel, 0..255.
int Grey(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)); }

TEST(LiveCapture, VirtualCameraPageIsSavedDeskewedUnderTheNextCounterName) {
#if defined(__SANITIZE_THREAD__)
  // Painting the live picture this large makes Qt's raster engine split its
  // blends over worker threads of its own; the distribution's Qt is not
  // instrumented, so ThreadSanitizer cannot see them hand over. The
  // viewer's own threads are tested elsewhere.
  GTEST_SKIP() << "widget painting by Qt's worker threads is invisible to ThreadSanitizer";
#endif
  ScopedVirtualDevices virtualDevices;
  WriteSettingsFile("[Camera]\nType=1\n");
  scanner::Sdk& sdk = scanner::RealSdk();
  ASSERT_EQ(sdk.InitSdk(), TQ_OK);
  bool supported = true;
  {
    scanner::FrameWnd frame(sdk);
    frame.show();
    const fs::path save = fs::path(tqtest::TestDir()) / "live";
    fs::create_directories(save / "Image");
    std::ofstream(save / "Image" / "000001.jpg") << "earlier";
    frame.Options().SetSavePath(save.wstring());
    frame.Options().SetNameStyle(1);
    frame.Options().SetCaptureVision(0);
    frame.Options().SetCaptureVoice(0);
    scanner::Capturer& capturer = frame.Tools()->Capture();
    std::vector<QString> messages;
    capturer.SetMessageSink([&](const QString& text) { messages.push_back(text); });

    ASSERT_TRUE(tqtest::PumpUntil([&] { return sdk.GetImageOfViewer(frame.Viewer()) == TQ_OK; },
                                  std::chrono::seconds(20)));
    // The virtual microphone is listed under its name and selected.
    const QStringList microphones = frame.Options().GetMikeNames();
    ASSERT_FALSE(microphones.isEmpty());
    EXPECT_FALSE(microphones.front().isEmpty());
    EXPECT_EQ(frame.Options().GetMikeIndex(), 0);

    // The real viewer takes the watermark records as the main window makes
    // them, the default (Windows) face included.
    frame.Options().SetTextWatermarkText(L"仅供办理业务使用");
    scanner::ViewerOps& ops = frame.Tools()->Ops();
    ops.EnableTimeWatermark(true);
    ops.EnableTextWatermark(true);
    EXPECT_NE(frame.Options().TimeWatermark(), nullptr);
    EXPECT_NE(frame.Options().TextWatermark(), nullptr);
    frame.Options().SetTimeWatermarkFont(L"微软雅黑", 300);
    int32_t direction = 0;
    sdk.GetViewerDirection(frame.Viewer(), &direction);
    ops.RotateLeft();
    int32_t turned = 0;
    sdk.GetViewerDirection(frame.Viewer(), &turned);
    EXPECT_NE(turned, direction);
    ops.RotateRight();
    ops.EnableTimeWatermark(false);
    ops.EnableTextWatermark(false);

    std::vector<TqImage> probe;
    supported = sdk.CreateImageFromViewerEx(frame.Viewer(), 0, &probe) != TQ_E_NOT_SUPPORTED;
    for (TqImage image : probe) sdk.DestroyImage(image);
    if (supported) {
      frame.Tools()->Ops().SetDeskewType(1);
      // The detector needs a few frames of a page lying still.
      const fs::path page = save / "Image" / "000002.jpg";
      ASSERT_TRUE(tqtest::PumpUntil(
          [&] {
            fs::remove(page);
            capturer.Capture(true);
            const QImage saved(QString::fromStdString(page.string()));
            return !saved.isNull() && saved.height() > saved.width();
          },
          std::chrono::seconds(20)));
      const QImage saved(QString::fromStdString(page.string()));
      // An upright A-series page: its sides in the ratio of 1 to the root
      // of 2, and paper (bright) right up to the corners, not the desk.
      EXPECT_NEAR(static_cast<double>(saved.height()) / saved.width(), 1.414, 0.12);
      const int inset = std::max(3, saved.width() / 50);
      for (const QPoint corner : {QPoint(inset, inset), QPoint(saved.width() - 1 - inset, inset),
                                  QPoint(inset, saved.height() - 1 - inset),
                                  QPoint(saved.width() - 1 - inset, saved.height() - 1 - inset)})
        EXPECT_GT(Grey(saved, corner.x(), corner.y()), 150) << corner.x() << "," << corner.y();
      EXPECT_TRUE(messages.empty());
      if (const char* dir = std::getenv("TQ_SCREENSHOT_DIR"); dir && *dir)
        saved.save(QString::fromStdString(std::string(dir) + "/captured_page.png"));

      // A name from hostile barcode text, saved by the SDK, stays in the folder.
      frame.Options().SetCaptureBarcodeResultType(2);
      capturer.SetBarcodeReader([](TqImage, QString* result, QString*) { *result = "../x\r\n"; });
      frame.Notify({"click", "barcode"});
      EXPECT_FALSE(QImage(QString::fromStdString((save / "Image" / "___x.jpg").string())).isNull());
      EXPECT_FALSE(fs::exists(save / "x.jpg"));

      // Automatic capture: one picture once the page has been pushed and lies
      // still again (the virtual page moves every few seconds).
      const auto files = [&] {
        return std::distance(fs::directory_iterator(save / "Image"), fs::directory_iterator());
      };
      const auto before = files();
      frame.Notify({"click", "auto_capture"});
      EXPECT_TRUE(tqtest::PumpUntil([&] { return files() > before; }, std::chrono::seconds(30)));
      tqtest::PumpFor(std::chrono::milliseconds(1000));
      EXPECT_EQ(files(), before + 1);
      frame.Notify({"click", "stop_auto_capture"});
      EXPECT_TRUE(messages.empty());
    }
    frame.close();
  }
  sdk.DeinitSdk();
  if (!supported) GTEST_SKIP() << "this build of the SDK cannot capture from the viewer yet";
}

}  // namespace
}  // namespace scannertest
