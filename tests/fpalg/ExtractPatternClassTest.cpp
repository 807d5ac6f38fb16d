// Pattern classification: the exact rules by which singular points decide,
// and the ridge tracer that proposes a class (checked loosely).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ExtractTestCanvas.h"
#include "PatternClass.h"
#include "RidgeTrace.h"

namespace {

using fptest::TestWork;
using zv::SingularPoint;

// One row of the rule table: the class the tracer proposed, the singular points handed in, and the
// kind and confidence the rules must return. In the case names a fourth point value of 9 counts as
// unreliable and values from 10 to 12 as reliable.
struct RuleCase {
  const char* name;
  int traced;
  std::vector<SingularPoint> points;
  int kind;
  int confidence;
};

// The rows pair up so that each pair differs in a single input. The close pair and the far pair of
// loop points differ by (15, 20) and (24, 32) in point units. Only the close pair turns loop 2
// into a whorl. Moving one point's x from 50 to 10 drops the whorl to unknown with confidence 2.
TEST(ExtractPatternClass, SingularPointsConfirmOrChangeTheTracedClass) {
  TestWork field;
  field.fillInnerBlocks(6);  // rising slant everywhere: SlantBelowCore gives 2
  const SingularPoint core{54, 60, 12, 12};
  const std::vector<RuleCase> cases = {
      {"whorl without points is unknown", 1, {}, 0, 1},
      {"arch without points stays", 4, {}, 4, 2},
      {"two reliable points make a whorl", 0, {{30, 20, 5, 11}, {90, 130, 9, 12}}, 1, 1},
      {"two central points fully inside", 0, {{50, 60, 5, 5}, {60, 70, 9, 12}}, 1, 1},
      {"two points, one off the central half", 0, {{10, 60, 5, 5}, {60, 70, 9, 12}}, 0, 2},
      {"loop with close reliable points", 2, {{40, 60, 5, 10}, {55, 80, 9, 12}}, 1, 1},
      {"loop with points 80 pixels apart", 3, {{40, 60, 5, 10}, {64, 92, 9, 12}}, 3, 2},
      {"loop with one unreliable point", 2, {{40, 60, 5, 9}, {55, 80, 9, 12}}, 2, 2},
      {"unknown, reliable core slanting", 0, {core}, 2, 1},
      {"arch, reliable core slanting", 4, {core}, 2, 1},
      {"unknown, core pointing up-left", 0, {{54, 60, 5, 12}}, 1, 1},
      {"unknown, unreliable core", 0, {{54, 60, 12, 9}}, 0, 2},
      {"arch, unreliable core", 4, {{54, 60, 12, 9}}, 0, 1},
      {"arch with two points", 4, {{40, 60, 5, 3}, {55, 80, 9, 3}}, 0, 1},
      {"whorl, core pointing down", 1, {{54, 60, 12, 3}}, 0, 1},
      {"whorl, core pointing up", 1, {{54, 60, 5, 3}}, 1, 2},
  };
  // Every case uses the same field map and canvas size, so only the traced class and the point
  // list vary. The case name is printed with any failing check.
  for (const RuleCase& c : cases) {
    const zv::PatternClass r = zv::RefineClassBySingularPoints(c.traced, field.map(), zv::kCanvasWidth,
                                                               zv::kCanvasHeight, static_cast<int>(c.points.size()),
                                                               c.points.data());
    EXPECT_EQ(r.kind, c.kind) << c.name;
    EXPECT_EQ(r.confidence, c.confidence) << c.name;
  }
}

// These are the same points and field as the "two central points fully inside" row, which gives a
// whorl. A single background block near the second point is enough to give unknown instead. From
// the comments, a point coordinate divided by 4 gives its block: (60, 70) falls near block (15,
// 17), as (54, 60) falls in block (13, 15).
TEST(ExtractPatternClass, TwoCentralPointsNearTheBackgroundDecideUnknown) {
  TestWork field;
  field.fillInnerBlocks(6);
  field.block(15, 17) = 0;  // inside the 5 x 5 blocks of the second point
  const SingularPoint points[2] = {{50, 60, 5, 5}, {60, 70, 9, 12}};
  const zv::PatternClass r = zv::RefineClassBySingularPoints(0, field.map(), 216, 288, 2, points);
  EXPECT_EQ(r.kind, 0);
  EXPECT_EQ(r.confidence, 1);
}

// With every block coded 1 the result is 0. Filling columns 11 to 15 below the core gives 3 while
// the core's own column 13 is mostly 3. Once that column alone turns to 6 the result is 2, even
// though 7 then outnumbers every other code in the five columns.
TEST(ExtractPatternClass, SlantBelowTheCoreDecidesTheLoopSide) {
  TestWork t;
  t.fillInnerBlocks(1);
  const SingularPoint core{54, 60, 12, 12};  // block (13, 15)
  EXPECT_EQ(zv::SlantBelowCore(t.map(), core), 0);
  for (int row = 16; row < 30; ++row) {
    for (int col = 11; col <= 15; ++col) t.block(col, row) = row < 26 ? 3 : 7;
  }
  EXPECT_EQ(zv::SlantBelowCore(t.map(), core), 3);
  for (int row = 16; row < 30; ++row) t.block(13, row) = 6;
  for (int row = 16; row < 30; ++row) t.block(12, row) = 7;
  for (int row = 16; row < 30; ++row) t.block(14, row) = 7;
  EXPECT_EQ(zv::SlantBelowCore(t.map(), core), 2);
}

// A binary image of concentric bands round (cx, cy): ridges 1.
void Rings(TestWork& t, double cx, double cy, double period) {
  // A pixel is ridge when its distance from the centre, taken modulo the period, falls in the
  // first half. Each period is then half ridge and half gap. An 8-pixel frame round the canvas
  // stays 0.
  for (int y = 0; y < zv::kCanvasHeight; ++y) {
    for (int x = 0; x < zv::kCanvasWidth; ++x) {
      const double r = std::hypot(x - cx, y - cy);
      const bool inside = x >= 8 && y >= 8 && x < zv::kCanvasWidth - 8 && y < zv::kCanvasHeight - 8;
      t.at(x, y) = inside && std::fmod(r, period) < period / 2 ? 1 : 0;
    }
  }
}

// A centre at row 144 puts whole circles on the canvas. A centre at row 400 leaves only arcs. The
// class itself is checked only for range: kind at most 4, confidence 1 or 2.
TEST(ExtractPatternClass, TracerGivesAClassAndLeavesTheImageAsItWas) {
  for (double cy : {144.0, 400.0}) {
    TestWork t;
    t.fillInnerBlocks(1);
    Rings(t, 108, cy, 10);
    // The first kCanvasPixels bytes are copied before the call, so the check after it shows that
    // the tracer restores every pixel it may mark.
    const std::vector<uint8_t> before(t.pixels.begin(), t.pixels.begin() + zv::kCanvasPixels);
    const zv::PatternClass r = zv::ClassifyPattern(t.image(), t.map(), 0, nullptr);
    EXPECT_LE(r.kind, 4);
    EXPECT_GE(r.confidence, 1);
    EXPECT_LE(r.confidence, 2);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), t.pixels.begin()));
  }
}

// With the centre below the canvas the arcs bow upwards. After the XOR the ridges are 0, which is
// what the row and run searches below look for.
TEST(ExtractPatternClass, ArchedBandIsTypedAsAnArchAndABowlAsABowl) {
  TestWork t;
  Rings(t, 108, 400, 10);  // arcs bowed upwards across the image
  for (int i = 0; i < zv::kCanvasPixels; ++i) t.pixels[static_cast<size_t>(i)] ^= 1;  // ridges 0
  const zv::TraceView upright(t.image(), false);
  // The widest run of the band whose lower edge crosses the middle column
  // near row 150.
  int row = 140;
  while (t.at(108, row) != 0) ++row;
  while (t.at(108, row + 1) == 0) ++row;
  // The run is widened left and right along the chosen row while pixels stay 0. This gives the
  // ridge run that RidgeLine describes by its row and first and last columns.
  int first = 108;
  int last = 108;
  while (t.at(first - 1, row) == 0) --first;
  while (t.at(last + 1, row) == 0) ++last;
  EXPECT_EQ(zv::RidgeLineType(upright, zv::RidgeLine{row, first, last}), 1);

  TestWork b;
  Rings(b, 108, -120, 10);  // bowed downwards
  for (int i = 0; i < zv::kCanvasPixels; ++i) b.pixels[static_cast<size_t>(i)] ^= 1;
  // From row 140 the search skips the current ridge band (0) and then the gap (1). It stops on the
  // first row of the next band, so the run lies on an upper edge, which must type as 3.
  row = 140;
  while (b.at(108, row) == 0) ++row;
  while (b.at(108, row) != 0) ++row;  // upper edge of the next band
  first = last = 108;
  while (b.at(first - 1, row) == 0) --first;
  while (b.at(last + 1, row) == 0) ++last;
  EXPECT_EQ(zv::RidgeLineType(zv::TraceView(b.image(), false), zv::RidgeLine{row, first, last}), 3);
}

}  // namespace
