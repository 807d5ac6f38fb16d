#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <opencv2/imgproc.hpp>
#include <mutex>
#include <vector>

#include "capture/CaptureTestSupport.h"
#include "support/TestEnv.h"

using namespace captest;

namespace {

class VirtualCameraTest : public CaptureTest {
 protected:
  void TearDown() override {
    unsetenv("TQ_VIRTUAL_DEVICES");
    CaptureTest::TearDown();
  }
  FakeMachine machine;  // a machine with no devices of its own
};

struct Seen {
  std::mutex mutex;
  int frames = 0;
  int width = 0, height = 0;
  double pageMean = 0, deskMean = 0;

  static void OnFrame(TqCamera, TqImage image, void* user) {
    auto* self = static_cast<Seen*>(user);
    const cv::Mat picture = PictureOf(image);
    std::lock_guard<std::mutex> lock(self->mutex);
    ++self->frames;
    self->width = picture.cols;
    self->height = picture.rows;
    cv::Mat grey;
    cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    self->pageMean = cv::mean(grey(cv::Rect(picture.cols / 2 - 10, picture.rows / 2 - 10, 20, 20)))[0];
    self->deskMean = cv::mean(grey(cv::Rect(0, 0, 20, 20)))[0];
  }
};

TEST_F(VirtualCameraTest, ListedOnlyWhenAskedFor) {
  TqDeviceMgr manager = nullptr;
  int32_t count = -1;
  ASSERT_EQ(TqCreateDeviceMgr(nullptr, nullptr, &manager), TQ_OK);
  EXPECT_EQ(TqGetDeviceCount(manager, TQ_DEVICE_VIDEO, &count), TQ_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(TqDestroyDeviceMgr(manager), TQ_OK);

  setenv("TQ_VIRTUAL_DEVICES", "1", 1);
  ASSERT_EQ(TqCreateDeviceMgr(nullptr, nullptr, &manager), TQ_OK);
  EXPECT_EQ(TqGetDeviceCount(manager, TQ_DEVICE_VIDEO, &count), TQ_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(TqGetDeviceCount(manager, TQ_DEVICE_AUDIO, &count), TQ_OK);
  EXPECT_EQ(count, 1);
  CameraCfgInfo info{};
  ASSERT_EQ(TqGetDeviceCameraCfgInfo(manager, 0, &info), TQ_OK);
  EXPECT_EQ(info.role, static_cast<uint32_t>(TQ_CAMERA_ROLE_DOCUMENT));
  EXPECT_EQ(TqDestroyDeviceMgr(manager), TQ_OK);
}

TEST_F(VirtualCameraTest, OffersBothSubtypesUpToItsLargestSizeAndShowsAPage) {
  setenv("TQ_VIRTUAL_DEVICES", "1", 1);
  TqDeviceMgr manager = nullptr;
  TqCamera camera = nullptr;
  ASSERT_EQ(TqCreateDeviceMgr(nullptr, nullptr, &manager), TQ_OK);
  ASSERT_EQ(TqCreateCamera(manager, 0, &camera), TQ_OK);
  std::vector<CameraFormat> formats(TQ_CAMERA_FORMAT_MAX);
  int32_t count = 0;
  ASSERT_EQ(TqGetCameraFormatCaps(camera, formats.data(), &count), TQ_OK);
  formats.resize(static_cast<size_t>(count));
  for (int32_t subtype : {TQ_CAMERA_SUBTYPE_YUY2, TQ_CAMERA_SUBTYPE_MJPG})
    EXPECT_TRUE(std::any_of(formats.begin(), formats.end(), [&](const CameraFormat& f) {
      return f.subtype == subtype && f.width == 3264 && f.height == 2448 && f.frameRate == 30;
    }));

  for (int32_t subtype : {TQ_CAMERA_SUBTYPE_YUY2, TQ_CAMERA_SUBTYPE_MJPG}) {
    const CameraFormat format{subtype, 30, 640, 480};
    ASSERT_EQ(TqSetCameraFormat(camera, &format), TQ_OK);
    Seen seen;
    ASSERT_EQ(TqOpenCameraStream(camera, &Seen::OnFrame, &seen), TQ_OK);
    ASSERT_TRUE(tqtest::PumpUntil([&] {
      std::lock_guard<std::mutex> lock(seen.mutex);
      return seen.frames >= 3;
    }, std::chrono::seconds(30)));
    EXPECT_EQ(TqCloseCameraStream(camera), TQ_OK);
    EXPECT_EQ(seen.width, 640);
    EXPECT_EQ(seen.height, 480);
    EXPECT_GT(seen.pageMean, seen.deskMean + 40) << subtype;  // a bright page on a dark desk
  }
  EXPECT_EQ(TqDestroyCamera(camera), TQ_OK);
  EXPECT_EQ(TqDestroyDeviceMgr(manager), TQ_OK);
}

}  // namespace
