// Watermarks: which records are accepted, how updates and removals behave,
// and where marks land on the frame.
#include <cwchar>

#include "ViewerFixture.h"
#include "display/viewer/ViewerWatermark.h"

namespace {

using viewertest::SolidFrame;

// The low seven mask bits, every bit these tests set; a record with all of them supplies every
// field.
constexpr int32_t kAll = 0x7f;

class WatermarkTest : public viewertest::ViewerTest {
 protected:
  // The base SetUp runs first, so the viewer exists before the font and the 20 x 10 picture are
  // made.
  void SetUp() override {
    ViewerTest::SetUp();
    TqFontInfo info{};
    info.height = -20;
    std::wcscpy(info.faceName, L"DejaVu Sans");
    ASSERT_EQ(TqCreateFont(&info, &font_), TQ_OK);
    picture_ = SolidFrame(20, 10, 0, 0, 255);
  }
  void TearDown() override {
    // A test that destroys the font itself nulls font_, so the font is not destroyed twice.
    if (font_) TqDestroyFont(font_);
    ViewerTest::TearDown();
  }

  WatermarkInfo Text(const wchar_t* text, int32_t mask = kAll) {
    WatermarkInfo info{};
    info.type = TQ_WATERMARK_TEXT;
    info.mask = mask;
    // wcsncpy copies at most TQ_WATERMARK_TEXT_CHARS - 1 characters and does not terminate a
    // longer source, but info{} zeroed the last element, so the text always ends in a terminator.
    std::wcsncpy(info.text, text, TQ_WATERMARK_TEXT_CHARS - 1);
    info.font = font_;
    info.color = 0x0000FF;
    info.opacity = 255;
    info.position = TQ_WATERMARK_TOP_LEFT;
    info.size = 1000;
    return info;
  }
  WatermarkInfo Picture(int32_t mask = kAll) {
    WatermarkInfo info{};
    info.type = TQ_WATERMARK_IMAGE;
    info.mask = mask;
    info.image = picture_.get();
    info.opacity = 255;
    info.position = TQ_WATERMARK_CENTRE;
    info.size = 2000;
    return info;
  }

  TqFont font_ = nullptr;
  imgtest::Image picture_;
};

TEST_F(WatermarkTest, RecordsAreCheckedBeforeAnythingIsAdded) {
  const int32_t noColor = kAll & ~TQ_WATERMARK_MASK_COLOR;
  const struct {
    const char* name;
    WatermarkInfo info;
    TqResult expected;
  } cases[] = {
      {"text", Text(L"12:00"), TQ_OK},
      {"image needs no text, font or colour bits", Picture(kAll & ~0x0e), TQ_OK},
      {"text without colour bit", Text(L"x", noColor), TQ_E_BAD_ARGUMENT},
      {"empty text", Text(L""), TQ_E_BAD_ARGUMENT},
      {"image without image bit", Picture(kAll & ~TQ_WATERMARK_MASK_IMAGE), TQ_E_BAD_ARGUMENT},
      {"no size bit", Picture(kAll & ~TQ_WATERMARK_MASK_SIZE), TQ_E_BAD_ARGUMENT},
      {"bits above the low byte do not count", Picture(0x7f00 | TQ_WATERMARK_MASK_IMAGE), TQ_E_BAD_ARGUMENT},
  };
  for (const auto& c : cases) {
    TqWatermark mark = nullptr;
    EXPECT_EQ(TqAddViewerWatermark(viewer_, &c.info, &mark), c.expected) << c.name;
    // A handle must come back exactly when the add succeeds; a refused add leaves mark nullptr.
    EXPECT_EQ(mark != nullptr, c.expected == TQ_OK) << c.name;
  }
  // Field ranges.
  const struct {
    int32_t type, position, x, size;
    TqResult expected;
  } ranges[] = {
      {0, 3, 0, 0, TQ_E_BAD_ARGUMENT},  {3, 3, 0, 0, TQ_E_BAD_ARGUMENT},   {1, 10, 0, 0, TQ_E_BAD_ARGUMENT},
      {1, -1, 0, 0, TQ_E_BAD_ARGUMENT}, {1, 0, 10001, 0, TQ_E_BAD_ARGUMENT}, {1, 3, 10001, 0, TQ_OK},
      {1, 0, 10000, 10000, TQ_OK},      {1, 9, 0, 10001, TQ_E_BAD_ARGUMENT}, {1, 9, 0, -1, TQ_E_BAD_ARGUMENT},
  };
  // Only four fields vary from a valid Picture(). Traced: types 0 and 3 are refused, and positions
  // 10 and -1 are refused. x 10001 is refused with position 0 but accepted with position 3. Size
  // 10000 passes, while 10001 and -1 are refused.
  for (const auto& c : ranges) {
    WatermarkInfo info = Picture();
    info.type = c.type;
    info.position = c.position;
    info.x = c.x;
    info.size = c.size;
    TqWatermark mark = nullptr;
    EXPECT_EQ(TqAddViewerWatermark(viewer_, &info, &mark), c.expected)
        << c.type << " " << c.position << " " << c.x << " " << c.size;
  }
  TqWatermark mark = nullptr;
  EXPECT_EQ(TqAddViewerWatermark(viewer_, nullptr, &mark), TQ_E_BAD_ARGUMENT);
  const WatermarkInfo text = Text(L"x");
  EXPECT_EQ(TqAddViewerWatermark(viewer_, &text, nullptr), TQ_E_BAD_ARGUMENT);
}

TEST_F(WatermarkTest, TextAndFontOfTheCallerAreNotTrustedBlindly) {
  // A text that fills its array without a terminator is refused, not read on.
  WatermarkInfo info = Text(L"x");
  std::wmemset(info.text, L'A', TQ_WATERMARK_TEXT_CHARS);
  TqWatermark mark = nullptr;
  EXPECT_EQ(TqAddViewerWatermark(viewer_, &info, &mark), TQ_E_BAD_ARGUMENT);
  // The longest text that fits is taken.
  info.text[TQ_WATERMARK_TEXT_CHARS - 1] = L'\0';
  EXPECT_EQ(TqAddViewerWatermark(viewer_, &info, &mark), TQ_OK);
  // A destroyed font is refused on adding and skipped on updating.
  WatermarkInfo stale = Text(L"x");
  ASSERT_EQ(TqDestroyFont(font_), TQ_OK);
  EXPECT_EQ(TqDestroyFont(font_), TQ_E_BAD_ARGUMENT);  // twice: left alone
  EXPECT_EQ(TqAddViewerWatermark(viewer_, &stale, &mark), TQ_E_BAD_ARGUMENT);
  // An update whose mask names only the font, carrying the destroyed font, still returns TQ_OK;
  // mark is the watermark added above.
  stale.mask = TQ_WATERMARK_MASK_FONT;
  EXPECT_EQ(TqUpdateViewerWatermark(viewer_, mark, &stale), TQ_OK);
  font_ = nullptr;
}

TEST_F(WatermarkTest, UpdatesRemovalsAndForeignHandles) {
  const WatermarkInfo text = Text(L"a");
  TqWatermark mark = nullptr;
  ASSERT_EQ(TqAddViewerWatermark(viewer_, &text, &mark), TQ_OK);
  // kept refers to the watermark behind the handle, so the checks below read its stored info
  // directly.
  auto& kept = *mark;

  WatermarkInfo change = Picture(kAll);
  // An update may not change the type: a picture record sent to a text mark is refused.
  EXPECT_EQ(TqUpdateViewerWatermark(viewer_, mark, &change), TQ_E_BAD_ARGUMENT);  // another type
  EXPECT_EQ(TqUpdateViewerWatermark(viewer_, mark, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqUpdateViewerWatermark(viewer_, nullptr, &change), TQ_E_BAD_ARGUMENT);

  change = Text(L"b", 0);  // mask 0: nothing changes
  change.color = 0x123456;
  EXPECT_EQ(TqUpdateViewerWatermark(viewer_, mark, &change), TQ_OK);
  EXPECT_EQ(kept.info.color, 0x0000FFu);
  EXPECT_EQ(std::wstring(kept.info.text), L"a");

  // Five fields are named. The custom place with x 10001 is out of range, so position stays
  // TOP_LEFT while text, colour and size change; opacity 0x1ff is kept as 0xff.
  change.mask = TQ_WATERMARK_MASK_TEXT | TQ_WATERMARK_MASK_COLOR | TQ_WATERMARK_MASK_POSITION |
                TQ_WATERMARK_MASK_SIZE | TQ_WATERMARK_MASK_OPACITY;
  change.position = TQ_WATERMARK_CUSTOM;
  change.x = 10001;  // invalid place: skipped
  change.size = 500;
  change.opacity = 0x1ff;
  EXPECT_EQ(TqUpdateViewerWatermark(viewer_, mark, &change), TQ_OK);
  EXPECT_EQ(std::wstring(kept.info.text), L"b");
  EXPECT_EQ(kept.info.color, 0x123456u);
  EXPECT_EQ(kept.info.position, TQ_WATERMARK_TOP_LEFT);
  EXPECT_EQ(kept.info.size, 500);
  EXPECT_EQ(kept.info.opacity, 0xff);

  // A watermark of another viewer is not this one's.
  TqViewer other = nullptr;
  ASSERT_EQ(TqCreateViewer(window_, nullptr, nullptr, &other), TQ_OK);
  // Removing or updating through another viewer gives TQ_E_NO_SUCH_ITEM, and the mark stays on
  // viewer_ for the removal below.
  EXPECT_EQ(TqRemoveViewerWatermark(other, mark), TQ_E_NO_SUCH_ITEM);
  EXPECT_EQ(TqUpdateViewerWatermark(other, mark, &change), TQ_E_NO_SUCH_ITEM);
  EXPECT_EQ(TqDestroyViewer(other), TQ_OK);

  EXPECT_EQ(TqRemoveViewerWatermark(viewer_, mark), TQ_OK);
  // A second removal of the same handle finds nothing.
  EXPECT_EQ(TqRemoveViewerWatermark(viewer_, mark), TQ_E_NO_SUCH_ITEM);
  EXPECT_EQ(TqRemoveViewerWatermark(viewer_, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqClearViewerWatermark(viewer_), TQ_OK);
}

TEST(WatermarkGeometry, BoxPlacesAndSizes) {
  WatermarkInfo info{};
  const struct {
    int32_t position, x, y;
    int32_t expectedX, expectedY;
  } cases[] = {
      {TQ_WATERMARK_CUSTOM, 0, 0, -200, -100},      // just outside the top-left corner
      {TQ_WATERMARK_CUSTOM, 5000, 5000, 400, 250},  // centred: left edge at 400
      {TQ_WATERMARK_CUSTOM, 10000, 10000, 1000, 600},
      {TQ_WATERMARK_TOP_RIGHT, 0, 0, 800, 0},
      {TQ_WATERMARK_BOTTOM_RIGHT, 0, 0, 800, 500},
      {TQ_WATERMARK_BOTTOM_LEFT, 0, 0, 0, 500},
      {TQ_WATERMARK_LEFT_MIDDLE, 0, 0, 0, 250},
      {TQ_WATERMARK_BOTTOM_CENTRE, 0, 0, 400, 500},
      {TQ_WATERMARK_CENTRE, 0, 0, 400, 250},
  };
  for (const auto& c : cases) {
    info.position = c.position;
    info.x = c.x;
    info.y = c.y;
    // The frame is 1000 x 600 and the box 200 x 100. The custom cases fit left = x / 10000 x (1000
    // + 200) - 200: x 0 gives -200, 5000 gives 400 and 10000 gives 1000, running from wholly left
    // of the frame to wholly right. y likewise gives -100, 250 and 600, using 700 and 100.
    const auto at = tq::display::PlaceWatermarkBox(info, 1000, 600, 200, 100);
    EXPECT_EQ(at.x, c.expectedX) << c.position;
    EXPECT_EQ(at.y, c.expectedY) << c.position;
  }
  // Size 0 still yields one pixel; 2500 yields a quarter of the 10000 result, 200 of 800.
  EXPECT_EQ(tq::display::WatermarkPixels(1000, 600, 0), 1);
  EXPECT_EQ(tq::display::WatermarkPixels(1000, 600, 2500), 200);
  EXPECT_EQ(tq::display::WatermarkPixels(1000, 600, 10000), 800);
}

TEST_F(WatermarkTest, ImageMarksLandWhereTheyArePlacedAndOutsideOnesAreNotDrawn) {
  const auto frame = SolidFrame(100, 100, 0, 0, 0);
  WatermarkInfo info = Picture();
  info.position = TQ_WATERMARK_CUSTOM;  // x 0: wholly left of the frame
  info.x = 0;
  info.y = 5000;
  TqWatermark mark = nullptr;
  ASSERT_EQ(TqAddViewerWatermark(viewer_, &info, &mark), TQ_OK);
  Show(*frame);
  // With x 0 the box ends at the frame's left edge, as in the geometry test, so every ninth pixel
  // of row 50, the vertical middle for y 5000, stays black.
  for (int x = 0; x < 100; x += 9) EXPECT_EQ(DisplayPixel(x, 50), (std::vector<uint8_t>{0, 0, 0}));

  // Size 0: a single red pixel at the top-left corner.
  info.position = TQ_WATERMARK_TOP_LEFT;
  // Size 0 gives one pixel, as WatermarkPixels shows for size 0, so only (0, 0) takes the
  // picture's colour.
  info.size = 0;
  ASSERT_EQ(TqUpdateViewerWatermark(viewer_, mark, &info), TQ_OK);
  // Settle lets the update repaint before pixels are read.
  Settle();
  EXPECT_EQ(DisplayPixel(0, 0), (std::vector<uint8_t>{0, 0, 255}));
  EXPECT_EQ(DisplayPixel(1, 0), (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(DisplayPixel(0, 1), (std::vector<uint8_t>{0, 0, 0}));

  // Size 2000 of a 100 x 100 frame: a 20 x 10 mark at the bottom right,
  // half transparent.
  info.position = TQ_WATERMARK_BOTTOM_RIGHT;
  info.size = 2000;
  // At opacity 128 the lit channel becomes 255 x 128 x 257 = 8388480, which shifted right by 16
  // gives 127.
  info.opacity = 128;
  ASSERT_EQ(TqUpdateViewerWatermark(viewer_, mark, &info), TQ_OK);
  Settle();
  EXPECT_EQ(DisplayPixel(80, 90), (std::vector<uint8_t>{0, 0, 127}));  // (255 x 128 x 257) >> 16
  EXPECT_EQ(DisplayPixel(99, 99), (std::vector<uint8_t>{0, 0, 127}));
  // Pixels one step left of x 80 and one step above y 90 stay black, so the mark covers exactly x
  // 80 to 99 and y 90 to 99.
  EXPECT_EQ(DisplayPixel(79, 99), (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(DisplayPixel(80, 89), (std::vector<uint8_t>{0, 0, 0}));
}

}  // namespace
