/*
 * Tests where turned text lands. PlaceTurnedText takes an origin, an escapement in tenths of a
 * degree and the unturned extent, and returns the turned origin and the bounding box.
 * TqGetStrLocation measures the text with the font's Qt metrics and then places it the same way.
 * Extent repeats that measurement in the fixture, so the expected numbers come from the same font.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>

#include "SdkFixture.h"
#include "core/sdk/FontRecord.h"
#include "core/sdk/SdkTextPlacement.h"

namespace {

TEST(SdkTextPlacementTest, OriginAndBoxFollowTheQuadrantOfTheEscapement) {
  const int cx = 100, cy = 20;
  const struct {
    int32_t escapement;
    tq::TextPlacement expected;
  } cases[] = {
      {0, {10, 50, 100, 20}},
      {3600, {10, 50, 100, 20}},
      {-3600, {10, 50, 100, 20}},
      {900, {10, 150, 20, 100}},    // origin (x, y + cx), box cy wide and cx high
      {-900, {30, 50, 20, 100}},    // as 2700: origin (x + cy, y)
      {2700, {30, 50, 20, 100}},
      {1800, {110, 70, 100, 20}},
      {450, {10, 120, 84, 84}},     // 70.71 + 14.14 cut to 84; y + 70
  };
  // For 1800 the origin moves to (10 + 100, 50 + 20) = (110, 70) and the box keeps its 100 by 20
  // size; quarter turns swap width and height.
  for (const auto& c : cases) {
    const tq::TextPlacement placed = tq::PlaceTurnedText(10, 50, c.escapement, cx, cy);
    EXPECT_EQ(placed.x, c.expected.x) << c.escapement;
    EXPECT_EQ(placed.y, c.expected.y) << c.escapement;
    EXPECT_EQ(placed.width, c.expected.width) << c.escapement;
    EXPECT_EQ(placed.height, c.expected.height) << c.escapement;
  }
  // Whole turns are dropped: 4500 places as 900.
  const tq::TextPlacement wrapped = tq::PlaceTurnedText(10, 50, 4500, cx, cy);
  const tq::TextPlacement quarter = tq::PlaceTurnedText(10, 50, 900, cx, cy);
  EXPECT_EQ(wrapped.x, quarter.x);
  EXPECT_EQ(wrapped.y, quarter.y);
}

class SdkStrLocationTest : public SdkTest {
 protected:
  TqFont MakeFont(int32_t escapement) {
    TqFontInfo info{};
    info.height = -24;
    info.escapement = escapement;
    wcscpy(info.faceName, L"DejaVu Sans");
    TqFont font = nullptr;
    EXPECT_EQ(TqCreateFont(&info, &font), TQ_OK);
    return font;
  }
  // The unturned box: the text's advance corrected by the first character's
  // bearings, and the font's height.
  static std::pair<int, int> Extent(TqFont font, const QString& text) {
    // This must match the SDK's own measurement, or the exact equality checks below fail.
    const QFontMetrics metrics(tq::ToQFont(font->info));
    return {metrics.horizontalAdvance(text) + metrics.leftBearing(text[0]) - metrics.rightBearing(text[0]),
            metrics.height()};
  }
};

TEST_F(SdkStrLocationTest, MeasuresWithTheFontAndPlacesByEscapement) {
  const struct {
    int32_t escapement;
    int quarter;  // 0: (x, y); 1: (x, y + cx); 3: (x + cy, y)
  } cases[] = {{0, 0}, {900, 1}, {-900, 3}, {3600, 0}};
  for (const auto& c : cases) {
    TqFont font = MakeFont(c.escapement);
    const auto [cx, cy] = Extent(font, "Tq sample");
    ASSERT_GT(cx, 0);
    int32_t x = 0, y = 0, width = 0, height = 0;
    ASSERT_EQ(TqGetStrLocation(5, 7, L"Tq sample", font, &x, &y, &width, &height), TQ_OK);
    const bool upright = c.quarter == 0;
    // Quarter turns swap the box, so width becomes the font height and height becomes the text's
    // advance.
    EXPECT_EQ(width, upright ? cx : cy) << c.escapement;
    EXPECT_EQ(height, upright ? cy : cx) << c.escapement;
    EXPECT_EQ(x, c.quarter == 3 ? 5 + cy : 5) << c.escapement;
    EXPECT_EQ(y, c.quarter == 1 ? 7 + cx : 7) << c.escapement;
    // Every output pointer may be null; the call still succeeds.
    EXPECT_EQ(TqGetStrLocation(5, 7, L"Tq sample", font, nullptr, nullptr, nullptr, nullptr), TQ_OK);
    TqDestroyFont(font);
  }
}

TEST_F(SdkStrLocationTest, BadArgumentsGive3) {
  TqFont font = MakeFont(0);
  int32_t x;
  // A null text, an empty text and a null font are each rejected, even when an output pointer is
  // given.
  EXPECT_EQ(TqGetStrLocation(0, 0, nullptr, font, &x, nullptr, nullptr, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqGetStrLocation(0, 0, L"", font, &x, nullptr, nullptr, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqGetStrLocation(0, 0, L"a", nullptr, &x, nullptr, nullptr, nullptr), TQ_E_BAD_ARGUMENT);
  TqDestroyFont(font);
}

}  // namespace
