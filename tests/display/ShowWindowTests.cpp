// The show window: images from any thread, fit and background, the window
// thread rule and the life cycle.
#include <functional>
#include <thread>

#include "ViewerFixture.h"
#include "display/show/ShowRecord.h"
#include "display/show/ShowWidget.h"

namespace {

using viewertest::SolidFrame;

// Each test gets one SDK session, a 400 x 300 top-level window and a show in it, all created on
// the test thread. The wrong-thread cases are measured against that thread.
class ShowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TqInitSdk(), TQ_OK);
    ASSERT_EQ(TqCreateTopLevelWindow(nullptr, 400, 300, &window_), TQ_OK);
    ASSERT_EQ(TqCreateShow(window_, &show_), TQ_OK);
  }
  void TearDown() override {
    // show_ is null when a test destroyed the show itself and cleared the handle, so it is not
    // destroyed twice.
    if (show_) {
      EXPECT_EQ(TqDestroyShow(show_), TQ_OK);
    }
    EXPECT_EQ(TqDestroyTopLevelWindow(window_), TQ_OK);
    // A short pump lets queued window events run before the SDK is torn down.
    tqtest::PumpFor(std::chrono::milliseconds(1));
    TqDeinitSdk();
  }
  // The rendered picture at (x, y), once the window caught up.
  QRgb Rendered(int x, int y) {
    // The condition never holds, so the whole 20 ms is always pumped. backBitmap is then read
    // under imageLock, which it shares with the image writers.
    tqtest::PumpUntil([] { return false; }, std::chrono::milliseconds(20));
    std::lock_guard lock(show_->imageLock);
    return show_->backBitmap.pixel(x, y);
  }
  TqWnd window_ = nullptr;
  TqShow show_ = nullptr;
};

TEST_F(ShowTest, ImagesFromAnyThreadAreFittedOverTheBackground) {
  const TqRect rect{0, 0, 400, 300};
  ASSERT_EQ(TqSetShowPosition(show_, &rect), TQ_OK);
  const auto image = SolidFrame(200, 100, 0, 0, 255);
  // The image is written from a separate, joined thread, showing that writing is not tied to the
  // window thread.
  std::thread([&] { EXPECT_EQ(TqWriteImageToShow(show_, image.get()), TQ_OK); }).join();
  const QRgb red = QColor(255, 0, 0).rgb(), background = QColor(0x00, 0xAC, 0xC0).rgb();
  // The 200 x 100 image in the 400 x 300 area is centred at ((400 - 200) / 2, (300 - 100) / 2) =
  // (100, 100), so it covers x 100..299 and y 100..199; the four probes sit just inside and just
  // outside that box.
  EXPECT_EQ(Rendered(100, 100), red);  // 200 x 100 at 100,100..300,200
  EXPECT_EQ(Rendered(299, 199), red);
  EXPECT_EQ(Rendered(99, 100), background);
  EXPECT_EQ(Rendered(300, 150), background);

  int32_t width = 0, height = 0, type = 0;
  EXPECT_EQ(TqGetImageOfShow(show_, &width, &height, &type), TQ_OK);
  EXPECT_EQ(width, 200);
  EXPECT_EQ(type, TQ_IMAGE_COLOR);
  // All outputs may be null, which only asks whether an image is present.
  EXPECT_EQ(TqGetImageOfShow(show_, nullptr, nullptr, nullptr), TQ_OK);
  TqImage copy = nullptr;
  ASSERT_EQ(TqCreateImageFromShow(show_, &copy), TQ_OK);
  EXPECT_EQ(copy->width, 200);
  TqDestroyImage(copy);

  const auto back = SolidFrame(2, 2, 0, 255, 0);
  ASSERT_EQ(TqSetShowBkImage(show_, back.get()), TQ_OK);
  EXPECT_EQ(Rendered(10, 10), QColor(0, 255, 0).rgb());
  // The background image is removed first, so that the colour set next is the one drawn.
  ASSERT_EQ(TqSetShowBkImage(show_, nullptr), TQ_OK);
  ASSERT_EQ(TqSetShowBkColor(show_, 0xFFFFFF), TQ_OK);
  EXPECT_EQ(Rendered(10, 10), QColor(255, 255, 255).rgb());

  ASSERT_EQ(TqClearShowImage(show_), TQ_OK);
  // After clearing, both queries report not-ready and only the white background is rendered.
  EXPECT_EQ(TqGetImageOfShow(show_, nullptr, nullptr, nullptr), TQ_E_NOT_READY);
  EXPECT_EQ(TqCreateImageFromShow(show_, &copy), TQ_E_NOT_READY);
  EXPECT_EQ(Rendered(150, 150), QColor(255, 255, 255).rgb());
}

TEST_F(ShowTest, WindowExportsBelongToTheWindowThread) {
  const TqRect rect{0, 0, 100, 100}, empty{0, 0, 0, 100};
  const auto image = SolidFrame(4, 4, 0, 0, 0);
  // Each case runs once on its own joined thread. An empty rect gives bad-argument even from the
  // wrong thread, so the argument is checked before the thread, and only visibility is accepted
  // off the window thread.
  const struct {
    const char* name;
    std::function<TqResult()> call;
    TqResult expected;
  } cases[] = {
      {"TqDestroyShow", [&] { return TqDestroyShow(show_); }, TQ_E_WRONG_THREAD},
      {"TqSetShowPosition", [&] { return TqSetShowPosition(show_, &rect); }, TQ_E_WRONG_THREAD},
      {"TqSetShowPosition empty", [&] { return TqSetShowPosition(show_, &empty); }, TQ_E_BAD_ARGUMENT},
      {"TqSetShowBkColor", [&] { return TqSetShowBkColor(show_, 0); }, TQ_E_WRONG_THREAD},
      {"TqSetShowBkImage", [&] { return TqSetShowBkImage(show_, image.get()); }, TQ_E_WRONG_THREAD},
      {"TqCreateShow", [&] {
         TqShow other = nullptr;
         return TqCreateShow(window_, &other);
       }, TQ_E_WRONG_THREAD},
      {"TqSetShowVisible", [&] { return TqSetShowVisible(show_, 1); }, TQ_OK},
  };
  for (const auto& c : cases) {
    TqResult result = -1;
    std::thread([&] { result = c.call(); }).join();
    EXPECT_EQ(result, c.expected) << c.name;
  }
  // The refused calls changed nothing. The colour keeps its default 0xC0AC00, which renders as R
  // 0x00, G 0xAC, B 0xC0, so red sits in the low byte.
  EXPECT_EQ(show_->backColor, 0xC0AC00u);
  EXPECT_FALSE(show_->backImage);

  TqShow other = nullptr;
  EXPECT_EQ(TqCreateShow(nullptr, &other), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqCreateShow(window_, nullptr), TQ_E_BAD_ARGUMENT);
  ASSERT_EQ(TqDestroyShow(show_), TQ_OK);
  // The destroyed handle is now stale: destroying it again, or writing through it, gives
  // null-handle.
  EXPECT_EQ(TqDestroyShow(show_), TQ_E_NULL_HANDLE);
  EXPECT_EQ(TqWriteImageToShow(show_, image.get()), TQ_E_NULL_HANDLE);
  // The handle is cleared so that TearDown does not destroy it again.
  show_ = nullptr;
  // Before the first position the window is 1 x 1: an image in it is not drawn.
  ASSERT_EQ(TqCreateShow(window_, &show_), TQ_OK);
  const auto wide = SolidFrame(64, 48, 0, 0, 0);
  ASSERT_EQ(TqWriteImageToShow(show_, wide.get()), TQ_OK);
  // Pixel (0, 0) is still the background colour, so nothing of the 64 x 48 image was drawn.
  EXPECT_EQ(Rendered(0, 0), QColor(0x00, 0xAC, 0xC0).rgb());
}

}  // namespace

namespace {

// Hiding and showing again on the window thread lays the window out (and
// renders it) without waiting for a lock the export holds.
TEST_F(ShowTest, VisibilityOnTheWindowThread) {
  // The show is hidden before it gets a position, then shown again on the window thread.
  ASSERT_EQ(TqSetShowVisible(show_, 0), TQ_OK);
  const TqRect rect{0, 0, 200, 100};
  ASSERT_EQ(TqSetShowPosition(show_, &rect), TQ_OK);
  ASSERT_EQ(TqSetShowVisible(show_, 1), TQ_OK);
  EXPECT_TRUE(show_->widget->isVisible());
  EXPECT_EQ(Rendered(150, 50), QColor(0x00, 0xAC, 0xC0).rgb());
}

}  // namespace
