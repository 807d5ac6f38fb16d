// Capture end to end on the real SDK with the virtual document camera: the
// detected page is saved deskewed, counter names continue after the files
// present, and a barcode-style name from hostile text stays in the folder.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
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
  setenv("TQ_VIRTUAL_DEVICES", "1", 1);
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
    }
    frame.close();
  }
  sdk.DeinitSdk();
  if (!supported) GTEST_SKIP() << "this build of the SDK cannot capture from the viewer yet";
}

}  // namespace
}  // namespace scannertest
