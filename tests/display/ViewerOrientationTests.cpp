// Orientation: the direction and ROI tables agree with the point maps, and
// composed frames put every pixel where the direction says.
#include "ViewerFixture.h"
#include "display/viewer/ViewerOrientation.h"

namespace {

using tq::display::ChangeRoiRatio;
using tq::display::DirectionAfterTurn;
using tq::display::DirectionChange;
using tq::display::MapPoint;
using tq::display::RatioPoint;
using tq::display::Turn;
using tq::display::TurnRoiRatio;

// The five turns that every table test below runs through.
constexpr Turn kTurns[] = {Turn::kMirror, Turn::kFlip, Turn::kLeft, Turn::kRight, Turn::k180};
// The point map of each turn, as a direction number applied to the picture.
int32_t MapOfTurn(Turn turn) {
  // Gives the direction number whose point map does the same as the turn, so a turn can be
  // composed with MapPoint like any direction.
  switch (turn) {
    case Turn::kMirror: return TQ_VIEWER_DIRECTION_MIRROR;
    case Turn::kFlip: return TQ_VIEWER_DIRECTION_FLIP;
    case Turn::kLeft: return TQ_VIEWER_DIRECTION_LEFT;
    case Turn::kRight: return TQ_VIEWER_DIRECTION_RIGHT;
    case Turn::k180: return TQ_VIEWER_DIRECTION_180;
  }
  // Reached only for a value that is none of the five listed turns.
  return 1;
}

// Probes in 1/10000 of the picture: a corner, points on the right and bottom edges and inside
// points with unequal x and y, so a map that swaps axes or mirrors the wrong way moves at least
// one of them.
const RatioPoint kProbes[] = {{0, 0}, {1000, 2000}, {10000, 3000}, {2500, 10000}, {7000, 9000}};

bool SamePoint(RatioPoint a, RatioPoint b) { return a.x == b.x && a.y == b.y; }

// For each turn and each direction 1 to 8, the direction after the turn must map every probe as
// the current direction's map followed by the turn's map.
TEST(ViewerOrientation, EveryTurnFromEveryDirectionComposesThePointMaps) {
  for (Turn turn : kTurns)
    for (int32_t current = 1; current <= 8; ++current) {
      const int32_t next = DirectionAfterTurn(turn, current);
      for (RatioPoint p : kProbes)
        EXPECT_TRUE(SamePoint(MapPoint(next, p), MapPoint(MapOfTurn(turn), MapPoint(current, p))))
            << "turn " << static_cast<int>(turn) << " from " << current;
    }
}

// DirectionChange(current, next) must be the map that, applied after current's map, gives next's
// map, checked for all 64 pairs.
TEST(ViewerOrientation, DirectionChangeTableTakesEveryDirectionToEveryOther) {
  for (int32_t current = 1; current <= 8; ++current)
    for (int32_t next = 1; next <= 8; ++next)
      for (RatioPoint p : kProbes)
        EXPECT_TRUE(SamePoint(MapPoint(next, p), MapPoint(DirectionChange(current, next), MapPoint(current, p))))
            << current << " -> " << next;
}

bool SameRoi(const RoiRatio& a, const RoiRatio& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(ViewerOrientation, RegionOfInterestFollowsTheTurns) {
  const RoiRatio roi{1000, 2000, 4000, 5000};
  // Mirror reflects x: left 1000 becomes 10000 - 4000 = 6000 and right becomes 10000 - 1000 =
  // 9000. Turning left gives new left = old top 2000 and new top = 10000 - old right 4000 = 6000.
  EXPECT_TRUE(SameRoi(TurnRoiRatio(Turn::kMirror, roi), RoiRatio{6000, 2000, 9000, 5000}));
  EXPECT_TRUE(SameRoi(TurnRoiRatio(Turn::kLeft, roi), RoiRatio{2000, 6000, 5000, 9000}));
  // Every turn agrees with the change of direction it makes.
  for (Turn turn : kTurns)
    for (int32_t current = 1; current <= 8; ++current)
      EXPECT_TRUE(SameRoi(TurnRoiRatio(turn, roi), ChangeRoiRatio(current, DirectionAfterTurn(turn, current), roi)));
  // Going back: 4 -> 1 is a turn right, 2 -> 8 a flip.
  EXPECT_TRUE(SameRoi(ChangeRoiRatio(4, 1, roi), TurnRoiRatio(Turn::kRight, roi)));
  EXPECT_TRUE(SameRoi(ChangeRoiRatio(2, 8, roi), TurnRoiRatio(Turn::kFlip, roi)));
  // The whole-picture ROI stays the whole picture under every turn.
  for (Turn turn : kTurns) EXPECT_TRUE(SameRoi(TurnRoiRatio(turn, RoiRatio{0, 0, 10000, 10000}), {0, 0, 10000, 10000}));
}

// Four left turns, two mirrors, and left then right each bring every start direction back to
// itself.
TEST(ViewerOrientation, RoundTripsReturnToTheStart) {
  for (int32_t start = 1; start <= 8; ++start) {
    int32_t d = start;
    for (int i = 0; i < 4; ++i) d = DirectionAfterTurn(Turn::kLeft, d);
    EXPECT_EQ(d, start);
    EXPECT_EQ(DirectionAfterTurn(Turn::kMirror, DirectionAfterTurn(Turn::kMirror, start)), start);
    EXPECT_EQ(DirectionAfterTurn(Turn::kRight, DirectionAfterTurn(Turn::kLeft, start)), start);
  }
}

class ViewerDirectionTest : public viewertest::ViewerTest {};

// A 5 x 3 frame of coded pixels: each direction must put the written
// pixel (x, y) where its point map sends it (in pixels, the last column is
// W - 1, not W).
TEST_F(ViewerDirectionTest, ComposedFrameFollowsEachDirection) {
  // Odd, unequal sides, so a swapped width and height or a pixel off by one shows up.
  const int W = 5, H = 3;
  const auto frame = imgtest::MakeCoded(W, H, TQ_IMAGE_COLOR);
  Show(*frame);
  for (int32_t d = 1; d <= 8; ++d) {
    ASSERT_EQ(TqSetViewerDirection(viewer_, d), TQ_OK);
    Settle();
    int32_t width = 0, height = 0;
    ASSERT_EQ(TqGetImageOfViewer(viewer_, &width, &height, nullptr), TQ_OK);
    // Directions 4 to 7 swap width and height, as the next two asserts require.
    const bool swap = d >= 4 && d <= 7;
    ASSERT_EQ(width, swap ? H : W);
    ASSERT_EQ(height, swap ? W : H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        // Pixel centres in 1/10000 map exactly; back to pixel indices.
        const RatioPoint centre{(2 * x + 1) * 10000 / (2 * W), (2 * y + 1) * 10000 / (2 * H)};
        const RatioPoint mapped = MapPoint(d, centre);
        // Scales the mapped ratio to displayed pixels by truncation; for example a centre at 5000
        // of a width of 5 gives 5000 * 5 / 10000 = 2.
        const int dx = mapped.x * width / 10000, dy = mapped.y * height / 10000;
        uint8_t expected[3];
        imgtest::CodedColour(x, y, expected);
        EXPECT_EQ(DisplayPixel(dx, dy), std::vector<uint8_t>(expected, expected + 3)) << "direction " << d;
      }
  }
  // The loop last set direction 8, so the getter must report 8.
  int32_t direction = 0;
  EXPECT_EQ(TqGetViewerDirection(viewer_, &direction), TQ_OK);
  EXPECT_EQ(direction, 8);
  // Directions outside 1 to 8 are refused.
  EXPECT_EQ(TqSetViewerDirection(viewer_, 0), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqSetViewerDirection(viewer_, 9), TQ_E_BAD_ARGUMENT);
}

TEST_F(ViewerDirectionTest, TurnExportsActOnTheDisplayedPicture) {
  const struct {
    TqResult (*turn)(TqViewer);
    int32_t from, to;
  } cases[] = {{TqRotateViewerMirror, 4, 6}, {TqRotateViewerFlip, 5, 6}, {TqRotateViewerLeft, 2, 7},
               {TqRotateViewerRight, 8, 4}, {TqRotateViewer180, 6, 7}};
  // Each case sets a start direction, applies one turn export and checks the result, e.g. mirror
  // takes 4 to 6.
  for (const auto& c : cases) {
    ASSERT_EQ(TqSetViewerDirection(viewer_, c.from), TQ_OK);
    ASSERT_EQ(c.turn(viewer_), TQ_OK);
    int32_t direction = 0;
    ASSERT_EQ(TqGetViewerDirection(viewer_, &direction), TQ_OK);
    EXPECT_EQ(direction, c.to);
  }
  EXPECT_TRUE(events_.empty());  // turning sends no event
}

}  // namespace
