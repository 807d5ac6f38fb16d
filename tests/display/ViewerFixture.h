#pragma once
// A viewer in a shown top-level window, with access to its record, and
// helpers to wait for the window to catch up with what was written.
#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <vector>

#include "../base/ImageTestSupport.h"
#include "TqBase.h"
#include "display/viewer/ViewerAccess.h"
#include "support/TestEnv.h"

namespace viewertest {

using imgtest::Image;

// A colour frame of one colour (B, G, R).
inline Image SolidFrame(int width, int height, uint8_t b, uint8_t g, uint8_t r) {
  Image image = imgtest::MakeImage(width, height, TQ_IMAGE_COLOR);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = tq::PictureRow(*image, y);
    for (int x = 0; x < width; ++x) {
      row[3 * x] = b;
      row[3 * x + 1] = g;
      row[3 * x + 2] = r;
    }
  }
  return image;
}

struct Event {
  int32_t event;
  intptr_t param;
};

class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TqInitSdk(), TQ_OK);
    ASSERT_EQ(TqCreateTopLevelWindow(L"viewer test", 1000, 1000, &window_), TQ_OK);
    ASSERT_EQ(TqCreateViewer(window_, &ViewerTest::Notify, this, &viewer_), TQ_OK);
    const TqRect whole{0, 0, 1000, 1000};
    ASSERT_EQ(TqSetViewerPosition(viewer_, &whole), TQ_OK);
    events_.clear();
  }
  void TearDown() override {
    if (viewer_) {
      EXPECT_EQ(TqDestroyViewer(viewer_), TQ_OK);
    }
    if (window_) {
      EXPECT_EQ(TqDestroyTopLevelWindow(window_), TQ_OK);
    }
    tqtest::PumpFor(std::chrono::milliseconds(1));
    TqDeinitSdk();
  }

  static void Notify(TqViewer, int32_t event, intptr_t param, void* user) {
    static_cast<ViewerTest*>(user)->events_.push_back({event, param});
  }

  TqViewerRec& Record() { return *tq::display::LiveViewers().Find(viewer_); }

  // Waits until the window has handled every repaint asked so far.
  void Settle() {
    ASSERT_TRUE(tqtest::PumpUntil([this] { return !Record().redrawPending.load(); }));
  }

  // Writes the frame and waits for the window to show it.
  void Show(const TqImageRec& frame) {
    ASSERT_EQ(TqWriteImageToViewer(viewer_, const_cast<TqImageRec*>(&frame)), TQ_OK);
    Settle();
  }

  // The displayed frame's pixel (B, G, R) at picture point (x, y).
  std::vector<uint8_t> DisplayPixel(int x, int y) {
    std::lock_guard lock(Record().overlayLock);
    const uint8_t* p = imgtest::Pixel(*Record().displayFrame, x, y);
    return {p[0], p[1], p[2]};
  }

  // The finished window picture at client point (x, y).
  QRgb ScreenPixel(int x, int y) {
    std::lock_guard lock(Record().overlayLock);
    return Record().paintBitmap.pixel(x, y);
  }

  TqWnd window_ = nullptr;
  TqViewer viewer_ = nullptr;
  std::vector<Event> events_;
};

}  // namespace viewertest
