// The camera dialogs' logic without a display: the language choice, the
// stream-format choices and the property pages' live writes, Apply, Cancel
// and Default, also after the camera has gone.
#include <gtest/gtest.h>

#include "FakeCameraControls.h"
#include "capture/dialogs/DialogLanguage.h"
#include "capture/dialogs/PinDialogModel.h"
#include "capture/dialogs/PropertyDialogModel.h"

using mediatest::FakeCameraControls;
using tq::capture::DlgLanguage;
using tq::capture::PinDialogModel;
using tq::capture::PropertyDialogModel;
using tq::capture::PropertyPage;
using Write = FakeCameraControls::Write;

namespace {

// Simplified: zh_CN, zh_SG. Traditional: zh_TW, zh_HK, zh-MO (a hyphen works too). A bare "zh", a
// longer prefix such as "zhx", the empty name and "C" all fall to English.
TEST(DialogLanguage, ChosenFromTheLocale) {
  const std::pair<const char*, DlgLanguage> cases[] = {
      {"zh_CN.UTF-8", DlgLanguage::kSimplified}, {"zh_SG", DlgLanguage::kSimplified},
      {"zh_TW", DlgLanguage::kTraditional},      {"zh_HK.UTF-8", DlgLanguage::kTraditional},
      {"zh-MO", DlgLanguage::kTraditional},      {"zh", DlgLanguage::kEnglish},
      {"en_US.UTF-8", DlgLanguage::kEnglish},    {"ja_JP", DlgLanguage::kEnglish},
      {"zhx_CN", DlgLanguage::kEnglish},         {"", DlgLanguage::kEnglish},
      {"C", DlgLanguage::kEnglish},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(tq::capture::LanguageOfLocale(name), expected) << name;
}

// Formats read {subtype, frame rate, width, height}. Subtype 1 shows as YUY2, 2 as MJPG, and 0 is
// no colour space, so the 800 x 600 entry never appears.
class PinDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    camera.formats = {{1, 30, 640, 480},  {1, 15, 1280, 720}, {2, 30, 1280, 720},
                      {2, 30, 1280, 960}, {2, 25, 1920, 1080}, {1, 30, 640, 360}, {0, 30, 800, 600}};
    camera.current = {1, 30, 640, 480};
  }
  std::vector<std::string> Sizes(const PinDialogModel& model) { return model.Sizes(); }
  FakeCameraControls camera;
};

// YUY2's 1280 x 720 exists only at 15 fps but is listed once, widest first. 640 x 480 is then
// index 1, and Apply stays off because nothing has changed yet.
TEST_F(PinDialogTest, OpensOnTheCurrentFormatWithSizesWidestFirst) {
  PinDialogModel model(camera);
  EXPECT_EQ(model.Colours(), (std::vector<std::string>{"YUY2", "MJPG"}));
  EXPECT_EQ(model.ColourIndex(), 0);
  EXPECT_EQ(Sizes(model), (std::vector<std::string>{"1280 x 720", "640 x 480", "640 x 360"}));
  EXPECT_EQ(model.SizeIndex(), 1);
  EXPECT_EQ(model.FrameRateText(), "30.000");
  EXPECT_FALSE(model.ApplyEnabled());
}

// Each case replaces the formats and the current format before a new model is built. A current
// subtype of 0 matches no colour, giving index -1 and no sizes.
TEST_F(PinDialogTest, ChoicesTable) {
  struct Case {
    const char* what;
    std::vector<CameraFormat> formats;
    CameraFormat current;
    std::vector<std::string> colours;
    int colourIndex;
    std::vector<std::string> sizes;
  };
  const Case cases[] = {
      {"only MJPG", {{2, 30, 640, 480}, {2, 30, 1280, 720}}, {2, 30, 640, 480}, {"MJPG"}, 0,
       {"1280 x 720", "640 x 480"}},
      {"equal widths: the higher first", {{1, 30, 640, 360}, {1, 30, 640, 480}}, {1, 30, 640, 360}, {"YUY2"}, 0,
       {"640 x 480", "640 x 360"}},
      {"current format neither", {{1, 30, 640, 480}}, {0, 30, 640, 480}, {"YUY2"}, -1, {}},
  };
  for (const Case& c : cases) {
    camera.formats = c.formats;
    camera.current = c.current;
    PinDialogModel model(camera);
    EXPECT_EQ(model.Colours(), c.colours) << c.what;
    EXPECT_EQ(model.ColourIndex(), c.colourIndex) << c.what;
    EXPECT_EQ(Sizes(model), c.sizes) << c.what;
  }
}

// Moving to MJPG keeps 1280 x 720, now at index 2, and takes that entry's 30 fps. Back on YUY2
// without 1920 x 1080, the widest size, 1280 x 720 at 15 fps, is chosen, and Apply writes exactly
// that.
TEST_F(PinDialogTest, ChangingTheColourKeepsTheSizeWhenOffered) {
  camera.current = {1, 15, 1280, 720};
  PinDialogModel model(camera);
  model.SelectColour(1);  // MJPG has 1280 x 720 too
  EXPECT_EQ(Sizes(model), (std::vector<std::string>{"1920 x 1080", "1280 x 960", "1280 x 720"}));
  EXPECT_EQ(model.SizeIndex(), 2);
  EXPECT_EQ(model.FrameRateText(), "30.000");
  EXPECT_TRUE(model.ApplyEnabled());
  model.SelectSize(0);
  EXPECT_EQ(model.FrameRateText(), "25.000");
  model.SelectColour(0);  // YUY2 lacks 1920 x 1080: the largest
  EXPECT_EQ(model.SizeIndex(), 0);
  EXPECT_EQ(model.FrameRateText(), "15.000");
  ASSERT_TRUE(model.Apply());
  EXPECT_EQ(camera.current.subtype, 1);
  EXPECT_EQ(camera.current.frameRate, 15);
  EXPECT_EQ(camera.current.width, 1280);
  EXPECT_EQ(camera.current.height, 720);
  EXPECT_FALSE(model.ApplyEnabled());
}

// SetFormat records every attempt in sets, even refused ones, so sets.back() shows the subtype-0
// try. Once the camera is absent, an unchanged sets size proves no attempt was made.
TEST_F(PinDialogTest, RefusalsAndAGoneCamera) {
  PinDialogModel model(camera);
  model.SelectSize(0);
  camera.refuseFormats = true;
  EXPECT_FALSE(model.Apply());
  EXPECT_TRUE(model.ApplyEnabled());  // a refused format leaves Apply on
  camera.refuseFormats = false;
  // No colour space chosen: the format tried has subtype 0 and is refused.
  camera.current = {0, 30, 640, 480};
  PinDialogModel none(camera);
  EXPECT_FALSE(none.Apply());
  EXPECT_EQ(camera.sets.back().subtype, 0);
  // Once the camera is gone nothing is read or set.
  camera.present = false;
  const size_t sets = camera.sets.size();
  model.SelectColour(1);
  EXPECT_EQ(model.ColourIndex(), 0);
  EXPECT_FALSE(model.Apply());
  EXPECT_EQ(camera.sets.size(), sets);
}

// Caps here read {minimum, maximum, step, default, flags} and values read {value, flags}. In these
// tests cap flags 3 offer an auto box, and value flags 1 mean auto, 2 manual. Hue has no entry, so
// its range is unknown.
class PropertyDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    camera.properties[TQ_CAMERA_BRIGHTNESS] = {{-64, 64, 1, 0, 2}, {10, 2}};
    camera.properties[TQ_CAMERA_GAIN] = {{0, 100, 1, 32, 3}, {50, 1}};
    camera.properties[TQ_CAMERA_COLOR_ENABLE] = {{0, 1, 1, 1, 2}, {0, 2}};
    // Pan and tilt in arc seconds: far beyond 16 bits.
    camera.properties[TQ_CAMERA_PAN] = {{-648000, 648000, 3600, 0, 2}, {-360000, 2}};
    camera.properties[TQ_CAMERA_ZOOM] = {{100, 500, 1, 100, 2}, {200, 2}};
  }
  FakeCameraControls camera;
};

// The proc-amp page has nine rows, although only three properties exist, and zoom heads the
// camera-control page. ColourEnabled is off because its value is 0.
TEST_F(PropertyDialogTest, OpeningFillsTheRowsTheCameraHas) {
  PropertyDialogModel model(camera);
  const auto* brightness = model.Row(TQ_CAMERA_BRIGHTNESS);
  EXPECT_TRUE(brightness->rangeKnown && brightness->sliderEnabled && !brightness->autoEnabled);
  EXPECT_EQ(brightness->position, 10);
  const auto* gain = model.Row(TQ_CAMERA_GAIN);
  EXPECT_TRUE(gain->autoEnabled && gain->autoChecked);
  EXPECT_FALSE(model.Row(TQ_CAMERA_HUE)->rangeKnown);
  const auto* pan = model.Row(TQ_CAMERA_PAN);
  EXPECT_EQ(pan->range.minimum, -648000);
  EXPECT_EQ(pan->position, -360000);
  EXPECT_EQ(model.Rows(PropertyPage::kVideoProcAmp).size(), 9u);
  EXPECT_EQ(model.Rows(PropertyPage::kCameraControl).front()->property, TQ_CAMERA_ZOOM);
  EXPECT_FALSE(model.ColourEnabled());
  EXPECT_FALSE(model.ApplyEnabled());
}

// Each change is written at once with manual flags 2. Unticking auto on gain writes its current 50
// as manual. After Apply, Cancel restores 40 rather than the opening 10.
TEST_F(PropertyDialogTest, LiveWritesApplyAndCancel) {
  PropertyDialogModel model(camera);
  model.MoveSlider(TQ_CAMERA_BRIGHTNESS, 40);
  model.ClickAuto(TQ_CAMERA_GAIN, false);
  model.MoveSlider(TQ_CAMERA_PAN, 500000);
  model.ClickColourEnable(true);
  EXPECT_EQ(camera.writes, (std::vector<Write>{{TQ_CAMERA_BRIGHTNESS, 40, 2},
                                               {TQ_CAMERA_GAIN, 50, 2},
                                               {TQ_CAMERA_PAN, 500000, 2},
                                               {TQ_CAMERA_COLOR_ENABLE, 1, 2}}));
  EXPECT_TRUE(model.ApplyEnabled());
  // Apply: the values now become the point Cancel returns to.
  model.Apply();
  EXPECT_FALSE(model.ApplyEnabled());
  model.MoveSlider(TQ_CAMERA_BRIGHTNESS, -20);
  camera.writes.clear();
  model.Cancel();
  EXPECT_EQ(camera.properties[TQ_CAMERA_BRIGHTNESS].value.value, 40);
  EXPECT_EQ(camera.properties[TQ_CAMERA_COLOR_ENABLE].value.value, 1);
  EXPECT_EQ(camera.properties[TQ_CAMERA_PAN].value.value, 500000);
  // Restore order: proc-amp with colour enable after gamma, then camera control.
  ASSERT_EQ(camera.writes.size(), 5u);
  EXPECT_EQ(camera.writes[0].property, TQ_CAMERA_BRIGHTNESS);
  EXPECT_EQ(camera.writes[1].property, TQ_CAMERA_COLOR_ENABLE);
  EXPECT_EQ(camera.writes[2].property, TQ_CAMERA_GAIN);
  EXPECT_EQ(camera.writes[3].property, TQ_CAMERA_ZOOM);
}

// Zoom's value could not be read at opening, so Cancel has nothing to restore it to and leaves
// 300, while brightness returns to 10.
TEST_F(PropertyDialogTest, CancelWithoutApplyGoesBackToOpeningAndSkipsUnreadValues) {
  camera.unreadable.insert(TQ_CAMERA_ZOOM);
  PropertyDialogModel model(camera);
  model.MoveSlider(TQ_CAMERA_BRIGHTNESS, 64);
  model.MoveSlider(TQ_CAMERA_ZOOM, 300);
  model.Cancel();
  EXPECT_EQ(camera.properties[TQ_CAMERA_BRIGHTNESS].value.value, 10);
  EXPECT_EQ(camera.properties[TQ_CAMERA_ZOOM].value.value, 300);  // no restore point
}

// Only rows whose range is known get their default. Gain keeps flags 1 because its auto box stays
// checked, and colour enable's default of 1 turns ColourEnabled on.
TEST_F(PropertyDialogTest, DefaultsSetEveryKnownRowOfThePage) {
  PropertyDialogModel model(camera);
  model.Defaults(PropertyPage::kVideoProcAmp);
  EXPECT_EQ(camera.writes, (std::vector<Write>{{TQ_CAMERA_BRIGHTNESS, 0, 2},
                                               {TQ_CAMERA_GAIN, 32, 1},  // its auto box stays checked
                                               {TQ_CAMERA_COLOR_ENABLE, 1, 2}}));
  EXPECT_EQ(model.Row(TQ_CAMERA_BRIGHTNESS)->position, 0);
  EXPECT_TRUE(model.ColourEnabled());
  camera.writes.clear();
  model.Defaults(PropertyPage::kCameraControl);
  EXPECT_EQ(camera.writes, (std::vector<Write>{{TQ_CAMERA_ZOOM, 100, 2}, {TQ_CAMERA_PAN, 0, 2}}));
}

// A refused write leaves Apply off while the slider keeps 30. Because writes records every
// SetProperty call, the empty list proves that an absent camera receives none.
TEST_F(PropertyDialogTest, RefusedWritesAndAGoneCamera) {
  camera.refused.insert(TQ_CAMERA_BRIGHTNESS);
  PropertyDialogModel model(camera);
  model.MoveSlider(TQ_CAMERA_BRIGHTNESS, 30);
  EXPECT_FALSE(model.ApplyEnabled());
  EXPECT_EQ(model.Row(TQ_CAMERA_BRIGHTNESS)->position, 30);  // the slider keeps its place
  camera.present = false;
  camera.writes.clear();
  model.MoveSlider(TQ_CAMERA_GAIN, 70);
  model.ClickColourEnable(true);
  model.Defaults(PropertyPage::kVideoProcAmp);
  model.Apply();
  model.Cancel();
  EXPECT_TRUE(camera.writes.empty());
}

}  // namespace
