/*
 * Tests the camera format list, format setting and property controls against an emulated V4L2
 * webcam. Each test calls Open, which adds a fake device to a FakeMachine, installs a one-entry
 * camera model table (optionally naming a larger size to offer) while the manager and camera 0 are
 * created, and returns the camera. TearDown destroys the camera before the manager. Results are
 * checked both through the public Get calls and on the fake device's current format and control
 * values, so a test sees what the SDK asked the driver for as well as what it reports back.
 */
#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <vector>

#include "capture/CaptureTestSupport.h"

using namespace captest;
using tq::capture::EmulatedDeviceSetup;

// Formats compare and print by their four fields.
inline bool operator==(const CameraFormat& a, const CameraFormat& b) {
  return a.subtype == b.subtype && a.frameRate == b.frameRate && a.width == b.width && a.height == b.height;
}

// gtest calls this when a comparison fails, so a mismatch shows the four fields in order: subtype,
// rate, width, height.
inline void PrintTo(const CameraFormat& f, std::ostream* out) {
  *out << "(" << f.subtype << ", " << f.frameRate << ", " << f.width << ", " << f.height << ")";
}


namespace {

// Returns the formats the camera reports, trimmed to the count it gave. count starts at -1 so that
// a call failing without setting it yields an empty list, not TQ_CAMERA_FORMAT_MAX zeroed entries.
std::vector<CameraFormat> Listed(TqCamera camera) {
  std::vector<CameraFormat> formats(TQ_CAMERA_FORMAT_MAX);
  int32_t count = -1;
  EXPECT_EQ(TqGetCameraFormatCaps(camera, formats.data(), &count), TQ_OK);
  formats.resize(static_cast<size_t>(std::max(count, 0)));
  return formats;
}

class CameraFormatTest : public CaptureTest {
 protected:
  // The model table is in force only until Open returns, so whatever the SDK takes from it must be
  // taken while the manager and camera are created here. A non-zero largestWidth/largestHeight for
  // this vendor and product adds that size to the list; the defaults of 0 add nothing, as the
  // second test shows.
  TqCamera Open(EmulatedDeviceSetup setup, uint16_t largestWidth = 0, uint16_t largestHeight = 0) {
    tq::capture::CameraModelTable models;
    tq::capture::CameraModelInfo model;
    model.vendorId = 0x0C45;
    model.productId = 0x6366;
    model.largestWidth = largestWidth;
    model.largestHeight = largestHeight;
    models.models = {model};
    tq::capture::ScopedCameraModels installed(models);
    fake = machine.AddCamera("Cam", 0x0C45, 0x6366, "1-1", std::move(setup), Yuy2Producer());
    EXPECT_EQ(TqCreateDeviceMgr(nullptr, nullptr, &manager), TQ_OK);
    EXPECT_EQ(TqCreateCamera(manager, 0, &camera), TQ_OK);
    return camera;
  }
  // Camera before manager; either stays null if Open was never reached.
  void TearDown() override {
    if (camera) {
      EXPECT_EQ(TqDestroyCamera(camera), TQ_OK);
    }
    if (manager) {
      EXPECT_EQ(TqDestroyDeviceMgr(manager), TQ_OK);
    }
    CaptureTest::TearDown();
  }

  FakeMachine machine;
  FakeCamera fake;
  TqDeviceMgr manager = nullptr;
  TqCamera camera = nullptr;
};

TEST_F(CameraFormatTest, ListedFormatsEndWithTheEnlargedOnesAndSetGetRoundTrip) {
  // WebcamSetup has YUYV 640x480 and 1280x720 and MJPEG 1920x1080, each at 30 and 15; the list
  // shows each size once at 30, with subtype 1 for YUYV and 2 for MJPEG, and the model's 2592x1944
  // added once per subtype at the end.
  Open(WebcamSetup(), 2592, 1944);
  const std::vector<CameraFormat> expected = {
      {1, 30, 640, 480}, {1, 30, 1280, 720}, {2, 30, 1920, 1080}, {1, 30, 2592, 1944}, {2, 30, 2592, 1944}};
  EXPECT_EQ(Listed(camera), expected);

  // The enlarged YUY2 size at 15 drives the device to its largest native YUYV size, 1280x720, at
  // 15, while the camera still reports the size that was asked for.
  const CameraFormat enlarged{1, 15, 2592, 1944};
  ASSERT_EQ(TqSetCameraFormat(camera, &enlarged), TQ_OK);
  EXPECT_EQ(fake.device->CurrentFourcc(), static_cast<uint32_t>(V4L2_PIX_FMT_YUYV));
  EXPECT_EQ(fake.device->CurrentWidth(), 1280u);
  EXPECT_EQ(fake.device->CurrentHeight(), 720u);
  EXPECT_EQ(fake.device->CurrentRate(), 15u);
  CameraFormat current{};
  ASSERT_EQ(TqGetCameraFormat(camera, &current), TQ_OK);
  EXPECT_EQ(current, enlarged);

  // A size the device has natively also round-trips unchanged.
  const CameraFormat mjpg{2, 30, 1920, 1080};
  ASSERT_EQ(TqSetCameraFormat(camera, &mjpg), TQ_OK);
  ASSERT_EQ(TqGetCameraFormat(camera, &current), TQ_OK);
  EXPECT_EQ(current, mjpg);
}

TEST_F(CameraFormatTest, WithoutALargerModelOnlyTheDevicesSizesAreTakenExactly) {
  Open(WebcamSetup());
  EXPECT_EQ(Listed(camera).size(), 3u);
  // The camera starts at the first listed format.
  const CameraFormat before{1, 30, 640, 480};
  CameraFormat current{};
  ASSERT_EQ(TqGetCameraFormat(camera, &current), TQ_OK);
  EXPECT_EQ(current, before);
  // Sizes and subtypes the device would change are refused; nothing changes.
  const CameraFormat refused[] = {{1, 30, 2592, 1944}, {1, 30, 800, 600}, {2, 30, 640, 480}};
  // 2592x1944 is not offered without a model size, 800x600 is no listed size and MJPEG has no
  // 640x480; each is refused instead of being fitted to a near match.
  for (const CameraFormat& format : refused) {
    EXPECT_EQ(TqSetCameraFormat(camera, &format), TQ_E_DEVICE);
    ASSERT_EQ(TqGetCameraFormat(camera, &current), TQ_OK);
    EXPECT_EQ(current, before);
    EXPECT_EQ(fake.device->CurrentWidth(), 640u);
  }
  // Bad requests never reach the device.
  const CameraFormat bad[] = {{0, 30, 640, 480}, {3, 30, 640, 480}, {1, 0, 640, 480}, {1, -5, 640, 480}};
  // Subtypes 0 and 3 and rates of 0 or below fail as arguments; subtype 0 can't be set even though
  // the list uses it for other pixel formats (next test).
  for (const CameraFormat& format : bad) EXPECT_EQ(TqSetCameraFormat(camera, &format), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqSetCameraFormat(camera, nullptr), TQ_E_BAD_ARGUMENT);
  int32_t count = 0;
  EXPECT_EQ(TqGetCameraFormatCaps(camera, nullptr, &count), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqGetCameraFormat(camera, nullptr), TQ_E_BAD_ARGUMENT);
}

TEST_F(CameraFormatTest, SizeRangesDuplicatesAndOtherSubtypes) {
  EmulatedDeviceSetup setup;
  // Width 160..640 in steps of 160 and height 120..480 in steps of 120 give 4 x 4 = 16 YUY2 sizes.
  tq::capture::EmulatedFrameSizes range{true, 160, 120, 640, 480, 160, 120};
  setup.formats = {{V4L2_PIX_FMT_YUYV, {range}, {30}},
                  {V4L2_PIX_FMT_RGB24, {{false, 320, 240}}, {15}},
                  {V4L2_PIX_FMT_YUYV, {{false, 160, 120}}, {30}}};  // the same entries again
  Open(setup);
  const std::vector<CameraFormat> formats = Listed(camera);
  // The RGB24 size comes 17th with subtype 0, and the repeated YUYV 160x120 is not listed twice.
  ASSERT_EQ(formats.size(), 17u);
  // Width outer, height inner.
  const CameraFormat firstFive[] = {{1, 30, 160, 120}, {1, 30, 160, 240}, {1, 30, 160, 360}, {1, 30, 160, 480},
                                    {1, 30, 320, 120}};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(formats[i], firstFive[i]) << i;
  EXPECT_EQ(formats[15], (CameraFormat{1, 30, 640, 480}));
  EXPECT_EQ(formats[16], (CameraFormat{0, 15, 320, 240}));
}

TEST_F(CameraFormatTest, EndlessSizeRangesStopAtTheCap) {
  EmulatedDeviceSetup setup;
  setup.formats = {{V4L2_PIX_FMT_YUYV, {{true, 2, 2, 8192, 8192, 0, 0}}, {30}},      // step 0
                  {V4L2_PIX_FMT_MJPEG, {{true, 16, 16, 65535, 65535, 1, 1}}, {30}}};  // a huge range
  Open(setup, 4000, 3000);
  const std::vector<CameraFormat> formats = Listed(camera);
  ASSERT_EQ(formats.size(), static_cast<size_t>(TQ_CAMERA_FORMAT_MAX));
  // A step of 0 lists only the minimum size.
  EXPECT_EQ(formats[0], (CameraFormat{1, 30, 2, 2}));  // the minimum alone
  EXPECT_EQ(formats[1], (CameraFormat{2, 30, 16, 16}));
  // The huge MJPEG range fills the rest of the list: width stays 16 while height rises by 1 from
  // index 1, so index 63 holds 16 + 62 = 78.
  EXPECT_EQ(formats[63], (CameraFormat{2, 30, 16, 78}));
}

TEST_F(CameraFormatTest, PropertiesFollowTheDevicesControls) {
  Open(WebcamSetup());
  CameraPropertyCap cap{};
  // White balance takes its range, step and default from the temperature control and gets the
  // automatic flag because the device also has an automatic white balance control; brightness has
  // no such control, so it is manual only.
  ASSERT_EQ(TqGetCameraPropertyCap(camera, TQ_CAMERA_WHITE_BALANCE, &cap), TQ_OK);
  EXPECT_EQ(cap.minimum, 2800);
  EXPECT_EQ(cap.maximum, 6500);
  EXPECT_EQ(cap.step, 10);
  EXPECT_EQ(cap.defaultValue, 4600);
  EXPECT_EQ(cap.capsFlags, TQ_CAMERA_PROPERTY_AUTO | TQ_CAMERA_PROPERTY_MANUAL);
  ASSERT_EQ(TqGetCameraPropertyCap(camera, TQ_CAMERA_BRIGHTNESS, &cap), TQ_OK);
  EXPECT_EQ(cap.capsFlags, TQ_CAMERA_PROPERTY_MANUAL);

  CameraPropertyValue value{};
  ASSERT_EQ(TqGetCameraProperty(camera, TQ_CAMERA_WHITE_BALANCE, &value), TQ_OK);
  // WebcamSetup starts with automatic white balance on.
  EXPECT_EQ(value.flags, TQ_CAMERA_PROPERTY_AUTO);
  // A manual value turns the automatic mode off first (the device refuses
  // it otherwise).
  const CameraPropertyValue manual{5000, TQ_CAMERA_PROPERTY_MANUAL};
  ASSERT_EQ(TqSetCameraProperty(camera, TQ_CAMERA_WHITE_BALANCE, &manual), TQ_OK);
  EXPECT_EQ(fake.device->ControlValue(V4L2_CID_AUTO_WHITE_BALANCE), 0);
  ASSERT_EQ(TqGetCameraProperty(camera, TQ_CAMERA_WHITE_BALANCE, &value), TQ_OK);
  EXPECT_EQ(value.value, 5000);
  EXPECT_EQ(value.flags, TQ_CAMERA_PROPERTY_MANUAL);
  const CameraPropertyValue automatic{0, TQ_CAMERA_PROPERTY_AUTO};
  ASSERT_EQ(TqSetCameraProperty(camera, TQ_CAMERA_WHITE_BALANCE, &automatic), TQ_OK);
  EXPECT_EQ(fake.device->ControlValue(V4L2_CID_AUTO_WHITE_BALANCE), 1);

  // Exposure's automatic mode is a menu.
  const CameraPropertyValue exposure{400, TQ_CAMERA_PROPERTY_MANUAL};
  // Exposure starts in aperture-priority mode; a manual value switches the menu control to
  // V4L2_EXPOSURE_MANUAL and writes the absolute value.
  ASSERT_EQ(TqSetCameraProperty(camera, TQ_CAMERA_EXPOSURE, &exposure), TQ_OK);
  EXPECT_EQ(fake.device->ControlValue(V4L2_CID_EXPOSURE_AUTO), V4L2_EXPOSURE_MANUAL);
  EXPECT_EQ(fake.device->ControlValue(V4L2_CID_EXPOSURE_ABSOLUTE), 400);

  // Each case gives a property, a {value, flags} pair and the result setting it must give.
  // Properties outside 1..17 and flags other than 1 (automatic) or 2 (manual) are argument errors;
  // a property the device lacks, a mode it can't do or a value outside the control's range
  // (brightness is -64..64) is a device error.
  const struct {
    CameraProperty property;
    CameraPropertyValue value;
    TqResult set;
  } cases[] = {
      {0, {0, 2}, TQ_E_BAD_ARGUMENT},
      {18, {0, 2}, TQ_E_BAD_ARGUMENT},
      {-1, {0, 2}, TQ_E_BAD_ARGUMENT},
      {TQ_CAMERA_BRIGHTNESS, {0, 3}, TQ_E_BAD_ARGUMENT},
      {TQ_CAMERA_BRIGHTNESS, {0, 0}, TQ_E_BAD_ARGUMENT},
      {TQ_CAMERA_ZOOM, {0, 2}, TQ_E_DEVICE},          // the device has no zoom
      {TQ_CAMERA_COLOR_ENABLE, {1, 2}, TQ_E_DEVICE},  // no V4L2 control exists
      {TQ_CAMERA_ROLL, {0, 2}, TQ_E_DEVICE},
      {TQ_CAMERA_BRIGHTNESS, {0, 1}, TQ_E_DEVICE},    // no automatic brightness
      {TQ_CAMERA_BRIGHTNESS, {100, 2}, TQ_E_DEVICE},  // out of range
      {TQ_CAMERA_BRIGHTNESS, {20, 2}, TQ_OK},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TqSetCameraProperty(camera, c.property, &c.value), c.set) << c.property;
    // For properties outside 1..17, reading the value or capabilities must fail as an argument
    // error too.
    if (c.property < 1 || c.property > 17) {
      EXPECT_EQ(TqGetCameraProperty(camera, c.property, &value), TQ_E_BAD_ARGUMENT);
      EXPECT_EQ(TqGetCameraPropertyCap(camera, c.property, &cap), TQ_E_BAD_ARGUMENT);
    }
  }
  // Only the last case was accepted, and it reached the device control.
  EXPECT_EQ(fake.device->ControlValue(V4L2_CID_BRIGHTNESS), 20);
  // A property the device has no control for also fails as a device error when read.
  EXPECT_EQ(TqGetCameraPropertyCap(camera, TQ_CAMERA_ZOOM, &cap), TQ_E_DEVICE);
  EXPECT_EQ(TqGetCameraProperty(camera, TQ_CAMERA_ZOOM, &value), TQ_E_DEVICE);
  EXPECT_EQ(TqSetCameraProperty(camera, TQ_CAMERA_BRIGHTNESS, nullptr), TQ_E_BAD_ARGUMENT);
}

}  // namespace
