/*
 * Tests the virtual document camera, the emulated V4L2 device's buffer ownership, and several
 * camera handles sharing that one device. The virtual devices are listed only when
 * TQ_VIRTUAL_DEVICES is set; the fixture's FakeMachine keeps them off otherwise and restores the
 * variable afterwards. Frame callbacks may run off the test's thread, so Seen guards its fields
 * with a mutex and FrameCount uses an atomic, and every wait is bounded. The sharing fixture
 * switches the devices on and creates the manager in SetUp and destroys it in TearDown, so each
 * test must destroy its cameras before returning.
 */
#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <opencv2/imgproc.hpp>
#include <mutex>
#include <thread>
#include <vector>

#include "capture/CaptureTestSupport.h"
#include "support/TestEnv.h"

using namespace captest;

namespace {

class VirtualCameraTest : public CaptureTest {
 protected:
  // Also undoes any setenv a test makes, through its VirtualDevicesOff.
  FakeMachine machine;  // a machine with no devices of its own; the virtual ones off
};

// Keeps only the latest frame's size and two brightness means, plus how many frames came.
struct Seen {
  std::mutex mutex;
  int frames = 0;
  int width = 0, height = 0;
  double pageMean = 0, deskMean = 0;

  // Converts before taking the lock to keep it short; pageMean is the 20x20 centre square, for
  // 640x480 the Rect(310, 230, 20, 20), and deskMean the top-left 20x20 corner.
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
  // The machine has no devices of its own, so without the variable nothing is listed.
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
  // Sized to the largest list the call may write, then cut to the count it reports.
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
    // Each subtype is streamed at 640x480 until three frames arrive, within 30 s.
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

// Like a V4L2 driver: the port that made the streaming buffers owns them
// until it frees them or closes; the others are told EBUSY.
TEST(EmulatedDeviceOwnership, OnlyTheOwnerOfTheBuffersMayChangeThemOrStream) {
  using tq::capture::EmulatedVideoDevice;
  auto device = std::make_shared<EmulatedVideoDevice>(SingleFormatSetup(V4L2_PIX_FMT_YUYV, 64, 48), Yuy2Producer());
  std::unique_ptr<tq::capture::VideoPort> owner = device->Open(), other = device->Open();
  // The Ioctl helpers return 0 or a negative errno, as the -EBUSY checks below expect.
  auto reqbufs = [](tq::capture::VideoPort& port, uint32_t count) {
    v4l2_requestbuffers request{};
    request.count = count;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    return port.Ioctl(VIDIOC_REQBUFS, &request);
  };
  auto buffer = [](tq::capture::VideoPort& port, unsigned long request) {
    v4l2_buffer b{};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    return port.Ioctl(request, &b);
  };
  auto streamSwitch = [](tq::capture::VideoPort& port, unsigned long request) {
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    return port.Ioctl(request, &type);
  };
  auto setFormat = [](tq::capture::VideoPort& port) {
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (port.Ioctl(VIDIOC_G_FMT, &format) != 0) return -1;
    return port.Ioctl(VIDIOC_S_FMT, &format);
  };
  // The owner takes buffers, queues one and streams, holding the device for all that follows.
  ASSERT_EQ(reqbufs(*owner, 2), 0);
  ASSERT_EQ(buffer(*owner, VIDIOC_QBUF), 0);
  ASSERT_EQ(streamSwitch(*owner, VIDIOC_STREAMON), 0);
  struct Refusal {
    const char* what;
    int answer;
  };
  // Every call that would change buffers or streaming from the other port is refused, and while
  // buffers are held even the owner may not change the format.
  const Refusal refusals[] = {
      {"REQBUFS", reqbufs(*other, 2)},
      {"REQBUFS 0", reqbufs(*other, 0)},
      {"QBUF", buffer(*other, VIDIOC_QBUF)},
      {"DQBUF", buffer(*other, VIDIOC_DQBUF)},
      {"STREAMON", streamSwitch(*other, VIDIOC_STREAMON)},
      {"STREAMOFF", streamSwitch(*other, VIDIOC_STREAMOFF)},
      {"S_FMT of the other", setFormat(*other)},
      {"S_FMT of the owner", setFormat(*owner)},
  };
  for (const Refusal& r : refusals) EXPECT_EQ(r.answer, -EBUSY) << r.what;
  // Asking is open to everyone, and the owner's stream went on.
  EXPECT_EQ(buffer(*other, VIDIOC_QUERYBUF), 0);
  EXPECT_TRUE(device->Streaming());
  // Freed by the owner, the buffers may be made by the other port; a port
  // that closes gives its buffers back.
  ASSERT_EQ(streamSwitch(*owner, VIDIOC_STREAMOFF), 0);
  ASSERT_EQ(reqbufs(*owner, 0), 0);
  ASSERT_EQ(reqbufs(*other, 2), 0);
  EXPECT_EQ(reqbufs(*owner, 2), -EBUSY);
  ASSERT_EQ(streamSwitch(*other, VIDIOC_STREAMON), 0);
  other.reset();
  EXPECT_FALSE(device->Streaming());
  EXPECT_EQ(reqbufs(*owner, 2), 0);
}

class VirtualCameraSharingTest : public VirtualCameraTest {
 protected:
  void SetUp() override {
    VirtualCameraTest::SetUp();
    setenv("TQ_VIRTUAL_DEVICES", "1", 1);
    ASSERT_EQ(TqCreateDeviceMgr(nullptr, nullptr, &manager), TQ_OK);
  }
  void TearDown() override {
    EXPECT_EQ(TqDestroyDeviceMgr(manager), TQ_OK);
    VirtualCameraTest::TearDown();
  }
  TqDeviceMgr manager = nullptr;
};

// Atomic because frames are counted from the callback while the test reads the count.
struct FrameCount {
  std::atomic<int> frames{0};
  static void OnFrame(TqCamera, TqImage, void* user) { ++static_cast<FrameCount*>(user)->frames; }
};

TEST_F(VirtualCameraSharingTest, ARefusedSecondStreamLeavesTheFirstStreaming) {
  TqCamera first = nullptr, second = nullptr, third = nullptr;
  ASSERT_EQ(TqCreateCamera(manager, 0, &first), TQ_OK);
  // Three handles on the same device index; only the first to open a stream gets the device.
  ASSERT_EQ(TqCreateCamera(manager, 0, &second), TQ_OK);
  ASSERT_EQ(TqCreateCamera(manager, 0, &third), TQ_OK);
  FrameCount seen, secondSeen;
  ASSERT_EQ(TqOpenCameraStream(first, &FrameCount::OnFrame, &seen), TQ_OK);
  EXPECT_EQ(TqOpenCameraStream(second, &FrameCount::OnFrame, &secondSeen), TQ_E_DEVICE);
  // Both refusals share secondSeen, whose count must stay 0.
  EXPECT_EQ(TqOpenCameraStream(third, &FrameCount::OnFrame, &secondSeen), TQ_E_DEVICE);
  // The first stream still delivers after both refusals.
  const int before = seen.frames.load();
  EXPECT_TRUE(tqtest::PumpUntil([&] { return seen.frames.load() >= before + 3; }, std::chrono::seconds(10)));
  EXPECT_EQ(secondSeen.frames.load(), 0);
  // Once the first lets go, another camera may stream.
  EXPECT_EQ(TqCloseCameraStream(first), TQ_OK);
  ASSERT_EQ(TqOpenCameraStream(second, &FrameCount::OnFrame, &secondSeen), TQ_OK);
  EXPECT_TRUE(tqtest::PumpUntil([&] { return secondSeen.frames.load() >= 3; }, std::chrono::seconds(10)));
  for (TqCamera camera : {first, second, third}) EXPECT_EQ(TqDestroyCamera(camera), TQ_OK);
}

// Three threads make cameras on the one virtual device, open streams, pause
// and resume them, close and destroy them, for a bounded number of rounds:
// one stream at a time gets the device, the others are refused, and no
// refusal disturbs the stream that runs.
TEST_F(VirtualCameraSharingTest, ThreeThreadsOpeningStreamingAndPausingTakeTurns) {
  // The 4 s deadline is only checked at the start of a round, so a round begun before it runs to
  // its end.
  constexpr int kRounds = 25;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  std::atomic<int> streaming{0}, mostAtOnce{0}, streamsRun{0}, unexpected{0};
  auto worker = [&] {
    for (int round = 0; round < kRounds && std::chrono::steady_clock::now() < deadline; ++round) {
      TqCamera camera = nullptr;
      if (TqCreateCamera(manager, 0, &camera) != TQ_OK) {
        ++unexpected;
        continue;
      }
      FrameCount seen;
      const TqResult opened = TqOpenCameraStream(camera, &FrameCount::OnFrame, &seen);
      if (opened == TQ_OK) {
        // Counted after a successful open; the compare_exchange loop reloads most on failure and
        // stops once the stored peak is at least now.
        const int now = ++streaming;
        int most = mostAtOnce.load();
        while (now > most && !mostAtOnce.compare_exchange_weak(most, now)) {
        }
        ++streamsRun;
        if (TqPauseCameraStream(camera) != TQ_OK || TqResumeCameraStream(camera) != TQ_OK) ++unexpected;
        // Frames come again after the resume, whatever the others do.
        const int before = seen.frames.load();
        // Up to 5 s for a frame after the resume.
        const auto wait = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (seen.frames.load() <= before && std::chrono::steady_clock::now() < wait)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (seen.frames.load() <= before) ++unexpected;
        // Lowered before the close so the device is never released while this stream is still
        // counted; otherwise another thread could open in between and push the peak to 2.
        --streaming;
        if (TqCloseCameraStream(camera) != TQ_OK) ++unexpected;
      } else if (opened != TQ_E_DEVICE) {
        ++unexpected;
      }
      // Every created camera is destroyed, whether its stream opened or not.
      if (TqDestroyCamera(camera) != TQ_OK) ++unexpected;
    }
  };
  std::thread a(worker), b(worker), c(worker);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(unexpected.load(), 0);
  // A peak of 1 means no two streams ever ran at once, and streamsRun shows at least one did.
  EXPECT_EQ(mostAtOnce.load(), 1);
  EXPECT_GT(streamsRun.load(), 0);
}

}  // namespace
