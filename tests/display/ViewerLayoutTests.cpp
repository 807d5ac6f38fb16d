// Layout arithmetic: fitting, zoom placement, the visible part of a zoomed
// frame, and the show window's integer fit.
#include <gtest/gtest.h>

#include "display/show/ShowRecord.h"
#include "display/viewer/ViewerLayout.h"
#include "display/viewer/ViewerPainter.h"

namespace {

using tq::display::Anchor;
using tq::display::ClientRect;
using tq::display::Fit;
using tq::display::FitViewerRect;
using tq::display::PlaceViewerZoomRect;

TEST(ViewerLayout, FitPlacesTheFrameAsTheTableSays) {
  const struct {
    ClientRect client;
    int32_t stretch, w, h;
    float left, top, right, bottom;
    int32_t valid;
  } cases[] = {
      {{0, 0, 1000, 1000}, 0, 640, 480, 180, 260, 820, 740, 1},  // natural size, centred
      {{0, 0, 320, 320}, 0, 640, 480, 0, 40, 320, 280, 1},       // fitted to the width
      {{0, 0, 320, 320}, 0, 480, 640, 40, 0, 280, 320, 1},       // fitted to the height
      {{0, 0, 320, 320}, 1, 640, 480, 0, 0, 320, 320, 1},        // stretched
      {{10, 20, 110, 70}, 0, 100, 50, 10, 20, 110, 70, 1},       // exactly the client
      {{0, 0, 0, 100}, 0, 640, 480, 0, 0, 0, 0, 0},              // no client
      {{0, 0, 100, 100}, 0, 0, 480, 0, 0, 0, 0, 0},              // no frame
  };
  for (const auto& c : cases) {
    const Fit fit = FitViewerRect(c.client, c.stretch, c.w, c.h);
    EXPECT_EQ(fit.valid, c.valid);
    EXPECT_FLOAT_EQ(fit.rect.left, c.left);
    EXPECT_FLOAT_EQ(fit.rect.top, c.top);
    EXPECT_FLOAT_EQ(fit.rect.right, c.right);
    EXPECT_FLOAT_EQ(fit.rect.bottom, c.bottom);
  }
}

TEST(ViewerLayout, ZoomKeepsTheAnchorUnlessAnEdgeWouldShow) {
  const ClientRect client{0, 0, 1000, 1000};
  // A 2000 x 2000 picture at -500..1500: zoom to 4000 about (600, 400).
  Fit fit{{-500, -500, 1500, 1500}, 1};
  PlaceViewerZoomRect(fit, client, 4000, 4000, Anchor{600, 400});
  // The picture point under the anchor (0.55, 0.45 of the picture) stays.
  EXPECT_FLOAT_EQ((600 - fit.rect.left) / fit.rect.Width(), 0.55f);
  EXPECT_FLOAT_EQ((400 - fit.rect.top) / fit.rect.Height(), 0.45f);
  // Zooming out about a point near the corner would uncover the left and top
  // edges: the picture is pushed back to cover the window.
  Fit corner{{-100, -100, 1900, 1900}, 1};
  PlaceViewerZoomRect(corner, client, 1200, 1200, Anchor{900, 900});
  EXPECT_FLOAT_EQ(corner.rect.left, 0);
  EXPECT_FLOAT_EQ(corner.rect.top, 0);
  EXPECT_FLOAT_EQ(corner.rect.right, 1200);
  // Smaller than the window: centred.
  PlaceViewerZoomRect(corner, client, 600, 300, std::nullopt);
  EXPECT_FLOAT_EQ(corner.rect.left, 200);
  EXPECT_FLOAT_EQ(corner.rect.top, 350);
  EXPECT_FLOAT_EQ(corner.rect.bottom, 650);
  // An invalid layout stays as it is; a size of 0 makes it invalid.
  Fit invalid;
  PlaceViewerZoomRect(invalid, client, 500, 500, std::nullopt);
  EXPECT_EQ(invalid.valid, 0);
  PlaceViewerZoomRect(corner, client, 0, 500, std::nullopt);
  EXPECT_EQ(corner.valid, 0);
}

TEST(ViewerLayout, VisiblePartOfTheFrame) {
  using tq::display::VisiblePart;
  const struct {
    int32_t W, iL, iR, cl, cr;
    int32_t source, sourceLength, target, targetLength;
  } cases[] = {
      {640, 180, 820, 0, 1000, 0, 640, 180, 640},      // inside the window: all of it
      {1000, 0, 1000, 0, 1000, 0, 1000, 0, 1000},      // exactly the window
      {1000, -500, 1500, 0, 1000, 250, 500, 0, 1000},  // zoomed 2x, centred
      {100, -1000, 1000, 0, 500, 50, 25, 0, 500},      // zoomed 20x, left half hidden
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const auto span = VisiblePart(c.W, c.iL, c.iR, c.cl, c.cr);
    EXPECT_EQ(span.source, c.source) << i;
    EXPECT_EQ(span.sourceLength, c.sourceLength) << i;
    EXPECT_EQ(span.target, c.target) << i;
    EXPECT_EQ(span.targetLength, c.targetLength) << i;
  }
  // 30000 columns shown 20 times over a 600000-pixel picture, window in the
  // middle: 32-bit products of W x offset would wrap.
  const auto span = VisiblePart(30000, -299500, 300500, 0, 1000);
  EXPECT_EQ(span.source, 14975);
  EXPECT_EQ(span.sourceLength, 50);
  EXPECT_EQ(span.target, 0);
  EXPECT_EQ(span.targetLength, 1000);
}

TEST(ShowLayout, FitShowRectTable) {
  const struct {
    QRect area;
    int32_t w, h;
    bool valid;
    QRect fitted;
  } cases[] = {
      {QRect(0, 0, 400, 300), 200, 100, true, QRect(QPoint(100, 100), QPoint(299, 199))},
      {QRect(0, 0, 320, 320), 640, 480, true, QRect(QPoint(0, 40), QPoint(319, 279))},
      {QRect(0, 0, 320, 320), 480, 640, true, QRect(QPoint(40, 0), QPoint(279, 319))},
      {QRect(0, 0, 1, 1), 640, 480, false, QRect()},  // before the first position: too small
      {QRect(0, 0, 400, 300), 0, 100, false, QRect()},
  };
  for (const auto& c : cases) {
    QRect fitted;
    EXPECT_EQ(tq::display::FitShowRect(c.area, c.w, c.h, &fitted), c.valid);
    if (c.valid) {
      EXPECT_EQ(fitted, c.fitted);
    }
  }
}

}  // namespace
