// Tile geometry, scroll arithmetic, zoom steps and picture fitting.
#include <gtest/gtest.h>

#include "display/thumbnail/ThumbnailGeometry.h"

using namespace tq::thumbnail;

namespace {

Layout Make(int32_t mode, int32_t clientWidth, int32_t clientHeight, int32_t count) {
  Layout layout;
  layout.mode = mode;
  layout.clientWidth = clientWidth;
  layout.clientHeight = clientHeight;
  layout.count = count;
  return layout;
}

TEST(ThumbnailGeometry, TilePositionsOfEachLayout) {
  struct Case {
    int32_t mode, clientWidth, index;
    Rect expected;
  };
  const Case cases[] = {
      {kRow, 400, 0, {10, 10, 84, 101}},
      {kRow, 400, 3, {247, 10, 321, 101}},
      {kColumn, 400, 2, {10, 202, 84, 293}},
      // 4 columns in 400 pixels: pitch 74 + (400 - 296 - 20) / 3 = 102.
      {kGrid, 400, 0, {10, 10, 84, 101}},
      {kGrid, 400, 1, {112, 10, 186, 101}},
      {kGrid, 400, 3, {316, 10, 390, 101}},
      {kGrid, 400, 4, {10, 106, 84, 197}},
      {kGrid, 400, 9, {112, 202, 186, 293}},
      // Too narrow for two columns: one column.
      {kGrid, 150, 2, {10, 202, 84, 293}},
  };
  for (const Case& c : cases) {
    const Layout layout = Make(c.mode, c.clientWidth, 300, 10);
    EXPECT_EQ(layout.TileRect(c.index), c.expected) << "mode " << c.mode << " width " << c.clientWidth << " tile "
                                                    << c.index;
  }
  Layout scrolled = Make(kGrid, 400, 300, 10);
  scrolled.scrollY = 50;
  EXPECT_EQ(scrolled.TileRect(4), (Rect{10, 56, 84, 147}));
}

TEST(ThumbnailGeometry, ContentSizeNeverSmallerThanTheClient) {
  struct Case {
    int32_t mode, clientWidth, clientHeight, count;
    Size expected;
  };
  const Case cases[] = {
      {kRow, 400, 300, 0, {400, 300}},
      {kRow, 400, 300, 2, {400, 300}},
      {kRow, 400, 50, 10, {10 * 79 + 15, 111}},
      {kColumn, 400, 300, 100, {400, 9615}},
      {kColumn, 50, 300, 1, {94, 300}},
      {kGrid, 400, 300, 10, {400, 91 + 2 * 96 + 20}},
      {kGrid, 400, 300, 5, {400, 300}},
      {kGrid, 150, 300, 100, {150, 9615}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Make(c.mode, c.clientWidth, c.clientHeight, c.count).ContentSize(), c.expected)
        << "mode " << c.mode << " count " << c.count;
}

TEST(ThumbnailGeometry, InsertIndexUnderThePoint) {
  struct Case {
    int32_t mode, clientWidth, x, y, expected;
  };
  const Case cases[] = {
      // One row: before the first tile whose centre lies right of the point.
      {kRow, 400, 0, 50, 0},
      {kRow, 400, 47, 50, 1},
      {kRow, 400, 46, 50, 0},
      {kRow, 400, 2000, 50, 5},
      // One column: by vertical centres.
      {kColumn, 400, 50, 56, 1},
      {kColumn, 400, 50, 54, 0},
      // A grid too narrow for two columns goes by bottom edges.
      {kGrid, 150, 50, 100, 0},
      {kGrid, 150, 50, 101, 1},
      // Grid of 4 columns: left of a tile's far corner, or above the row it starts.
      {kGrid, 400, 5, 50, 0},
      {kGrid, 400, 150, 50, 1},
      {kGrid, 400, 395, 50, 4},
      {kGrid, 400, 395, 100, 4},
      {kGrid, 400, 395, 150, 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Make(c.mode, c.clientWidth, 300, 5).InsertIndex(c.x, c.y), c.expected)
        << "mode " << c.mode << " at " << c.x << "," << c.y;
  EXPECT_EQ(Make(kGrid, 400, 300, 0).InsertIndex(100, 100), 0);
}

TEST(ThumbnailGeometry, ScrollClampsAndBarsInTenThousandths) {
  Layout layout = Make(kColumn, 400, 300, 100);
  layout.scrollY = 99999;
  layout.scrollX = -5;
  layout.ClampScroll();
  EXPECT_EQ(layout.scrollY, 9615 - 300);
  EXPECT_EQ(layout.scrollX, 0);

  const ScrollBarState bar = ScrollBar(9615, 300, 0);
  EXPECT_TRUE(bar.visible);
  EXPECT_EQ(bar.page, 312);
  EXPECT_EQ(ScrollBar(10000, 300, 4500).position, 4500);
  EXPECT_EQ(ScrollBar(9615, 300, 4808).position, 5001);  // 5000.52
  EXPECT_FALSE(ScrollBar(300, 300, 0).visible);
  EXPECT_EQ(OffsetOfBarPosition(5000, 9615), 4808);

  Layout view = Make(kColumn, 400, 300, 100);
  view.ScrollIntoView(10);  // tile 10 spans 970..1061
  EXPECT_EQ(view.scrollY, 1061 - 300);
  view.ScrollIntoView(0);
  EXPECT_EQ(view.scrollY, 10);  // the tile's own top, not the margin above it
}

TEST(ThumbnailGeometry, ZoomStepsAndRatios) {
  struct Case {
    int32_t ratio;
    Size expected;
  };
  const Case ratios[] = {{0, {74, 91}}, {246, {74, 91}}, {247, {78, 94}}, {4000, {138, 139}}, {10000, {234, 211}}};
  for (const Case& c : ratios) EXPECT_EQ(ZoomFromRatio(c.ratio), c.expected) << c.ratio;

  Size tile{kMinTileWidth, kMinTileHeight};
  for (int i = 0; i < 41; ++i) tile = ZoomIn(tile);
  EXPECT_EQ(tile, (Size{236, 187}));
  EXPECT_EQ(ZoomRatioOf(tile.width), 10000);
  EXPECT_EQ(ZoomIn(tile), tile);
  EXPECT_EQ(ZoomOut(tile), (Size{232, 184}));
  EXPECT_EQ(ZoomOut({76, 92}), (Size{74, 91}));
  // Zooming in from a ratio-made height above the zoom-in limit drops it.
  EXPECT_EQ(ZoomIn({234, 211}), (Size{236, 187}));
}

TEST(ThumbnailGeometry, FitRectKeepsSmallPicturesAndShrinksLargeOnes) {
  const Rect box{5, 5, 231, 149};
  EXPECT_EQ(FitRect(100, 50, box), (Rect{68, 52, 168, 102}));
  EXPECT_EQ(FitRect(4000, 3000, box), (Rect{22, 5, 214, 149}));   // height fills: 192 x 144
  EXPECT_EQ(FitRect(4000, 1000, box), (Rect{5, 49, 231, 105}));   // width fills: 226 x 56
  EXPECT_EQ(FitRect(226, 144, box), box);
  EXPECT_EQ(FitRect(452, 288, box), box);                          // equal aspect: the width rule
}

}  // namespace
