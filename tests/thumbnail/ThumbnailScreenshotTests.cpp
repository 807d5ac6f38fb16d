// A strip of photos and PDF documents in each layout, saved as pictures to
// look at: into $TQ_SCREENSHOT_DIR when set (run under Xvfb with
// QT_QPA_PLATFORM=xcb to see the real window), else into the test's folder.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <set>
#include <cstdlib>

#include "display/thumbnail/ThumbnailStrip.h"
#include "display/thumbnail/ThumbnailWindow.h"
#include "platform/Text.h"
#include "support/TestEnv.h"
#include "thumbnail/ThumbnailFixture.h"

namespace {

// A photo-like picture: a sky gradient with a round hill, in colours that
// differ by number. Made pixel by pixel (a big translucent QPainter fill
// would run on Qt's own worker threads).
std::wstring Photo(const std::wstring& path, int number, int width, int height) {
  const QColor top = QColor::fromHsv((number * 37) % 360, 120, 250);
  const QColor bottom = QColor::fromHsv((number * 37 + 60) % 360, 200, 120);
  const QColor hill = QColor::fromHsv((number * 53) % 360, 180, 160);
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const double t = double(y) / height;
    const QColor sky = QColor::fromRgbF(top.redF() + (bottom.redF() - top.redF()) * t,
                                        top.greenF() + (bottom.greenF() - top.greenF()) * t,
                                        top.blueF() + (bottom.blueF() - top.blueF()) * t);
    const double dy = (y - height * 1.1) / (height * 0.6);
    for (int x = 0; x < width; ++x) {
      const double dx = (x - width * 0.7) / (width * 0.6);
      const QColor& c = dx * dx + dy * dy < 1 ? hill : sky;
      uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
      p[0] = static_cast<uint8_t>(c.blue());
      p[1] = static_cast<uint8_t>(c.green());
      p[2] = static_cast<uint8_t>(c.red());
    }
  }
  TqImage image = nullptr;
  EXPECT_EQ(TqCreateImageFromRawData(pixels.data(), width, height, width * 3, TQ_IMAGE_COLOR, TQ_ROWS_TOP_DOWN, &image),
            TQ_OK);
  EXPECT_EQ(TqSaveImage(image, path.c_str(), 85), TQ_OK);
  TqDestroyImage(image);
  return path;
}

using ThumbnailScreenshot = StripTest;

TEST_F(ThumbnailScreenshot, ThirtyPhotosAndDocumentsInEachLayout) {
#if defined(__SANITIZE_THREAD__)
  // Qt's style paints the scroll bars with large gradient fills that its
  // raster engine splits over worker threads of its own; the distribution's
  // Qt is not instrumented, so ThreadSanitizer cannot see them hand over.
  // This test is about pictures; the strip's threads are tested elsewhere.
  GTEST_SKIP() << "widget painting by Qt's worker threads is invisible to ThreadSanitizer";
#endif
  const char* target = std::getenv("TQ_SCREENSHOT_DIR");
  const std::string folder = target ? std::string(target) : tqtest::TestDir();
  TqCreateDir(Folder().c_str());
  std::vector<std::wstring> files;
  for (int i = 0; i < 30; ++i) {
    const std::wstring base = Folder() + L"/" + (i % 5 == 4 ? L"Contract page " : L"IMG_20261212_") + std::to_wstring(i);
    files.push_back(i % 5 == 4 ? Photo(base + L".pdf", i, 600, 800)
                               : Photo(base + L".jpg", i, i % 3 ? 1600 : 900, i % 3 ? 1200 : 1200));
  }
  struct Shot {
    int32_t mode;
    int width, height;
    const char* name;
  };
  for (const Shot& shot : {Shot{TQ_THUMBNAIL_ROW, 900, 140, "row"}, Shot{TQ_THUMBNAIL_COLUMN, 130, 600, "column"},
                           Shot{TQ_THUMBNAIL_GRID, 520, 600, "grid"}}) {
    Remake(shot.mode, shot.width, shot.height);
    for (const auto& file : files) ASSERT_EQ(TqAddThumbnailItem(strip_, file.c_str()), TQ_OK);
    ASSERT_EQ(TqSetThumbnailItemCheck(strip_, 1, 1), TQ_OK);
    ASSERT_EQ(TqSetThumbnailItemState(strip_, 2, 1), TQ_OK);
    ASSERT_TRUE(LoaderIdle());
    strip_->scrollX = strip_->scrollY = 0;
    ASSERT_EQ(TqSetThumbnailBkColor(strip_, 0xC0AC00), TQ_OK);  // repaints from the top
    tqtest::PumpFor(std::chrono::milliseconds(50));
    const QImage picture = strip_->window->grab().toImage();
    const std::string path = folder + "/thumbnail-" + shot.name + ".png";
    ASSERT_TRUE(picture.save(QString::fromStdString(path))) << path;
    // The loader's pictures are on screen: the first tile is no flat icon.
    const QRect box(10 + 5, 10 + 5, 64, 48);
    std::set<QRgb> colours;
    for (int y = box.top(); y < box.bottom(); y += 4)
      for (int x = box.left(); x < box.right(); x += 4) colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 12u) << shot.name;
  }
}

}  // namespace
