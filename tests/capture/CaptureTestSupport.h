#pragma once
// A machine for capture tests: a fake device source whose devices the test
// plugs and unplugs, emulated V4L2 devices behind their nodes, and a manual
// clock for the manager's rescan timer. Installed for the fixture's life.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "TqBase.h"
#include "capture/DeviceManager.h"
#include "capture/virtual/EmulatedVideoDevice.h"
#include "platform/DeviceMonitor.h"

namespace captest {

// The rescan timer's clock, moved on by hand.
class ManualClock {
 public:
  tq::capture::RescanTimerFactory Factory();
  // Moves time on, firing every timer that falls due on the way.
  void Advance(int64_t ms);
  int64_t Now() const { return now_; }
  // When the earliest started timer falls due; empty when none is started.
  std::optional<int64_t> NextDue() const;

 private:
  struct Timer {
    std::optional<int64_t> due;
    std::function<void()> fire;
  };
  class ManualTimer;
  int64_t now_ = 0;
  std::vector<std::shared_ptr<Timer>> timers_;
};

struct FakeCamera {
  std::shared_ptr<tq::capture::EmulatedVideoDevice> device;
  platform::DeviceInfo info;
};

// Switches the virtual devices off while it lives (a test switches them on
// when it wants them), and puts the variable back as it was.
class VirtualDevicesOff {
 public:
  VirtualDevicesOff();
  ~VirtualDevicesOff();
  VirtualDevicesOff(const VirtualDevicesOff&) = delete;
  VirtualDevicesOff& operator=(const VirtualDevicesOff&) = delete;

 private:
  std::optional<std::string> saved_;
};

// A machine with only the devices the test adds: the virtual devices stay
// off unless the test switches them on.
class FakeMachine {
 public:
  FakeMachine();
  // A camera on USB port `port`; listed from the start when `present`,
  // otherwise plugged in (its arrival reported).
  FakeCamera AddCamera(const std::string& name, uint16_t vendor, uint16_t product, const std::string& port,
                       tq::capture::EmulatedDeviceSetup setup, tq::capture::FrameProducer producer,
                       bool present = true);
  platform::DeviceInfo AddMicrophone(const std::string& name, const std::string& port, bool present = true);
  // A node that is no camera (a UVC metadata node).
  void AddMetadataNode(const std::string& port);
  void Plug(const platform::DeviceInfo& info) { source_->Plug(info); }
  void Preload(const platform::DeviceInfo& info) { source_->Preload(info); }
  // The device leaves the machine; an emulated camera stops answering.
  void Unplug(const FakeCamera& camera);
  void Unplug(const platform::DeviceInfo& info) { source_->Unplug(info.sysPath); }

  ManualClock clock;

 private:
  VirtualDevicesOff virtualDevicesOff_;
  std::shared_ptr<platform::FakeDeviceSource> source_ = std::make_shared<platform::FakeDeviceSource>();
  platform::ScopedDeviceSource installed_{source_};
  tq::capture::EmulatedDeviceOpener opener_;
  tq::capture::ScopedRescanTimerFactory timers_;
  int nodes_ = 0;
};

// Formats and controls of a typical webcam: YUY2 640x480 and 1280x720 at 30
// frames/s, MJPG 1920x1080 at 30 frames/s.
tq::capture::EmulatedDeviceSetup WebcamSetup();
// A device with one format of one size.
tq::capture::EmulatedDeviceSetup SingleFormatSetup(uint32_t fourcc, uint32_t width, uint32_t height,
                                                 uint32_t rate = 30);

// A colourful picture (top row first, B, G, R) that changes with `seed`.
cv::Mat TestPicture(int width, int height, uint64_t seed);
// YUY2 of the picture, rows `stride` bytes.
std::vector<uint8_t> ToYuy2(const cv::Mat& picture, int stride);
// Baseline JPEG of the picture; without its Huffman tables when `stripTables`.
std::vector<uint8_t> ToJpeg(const cv::Mat& picture, bool stripTables);

// Produces YUY2 frames of TestPicture(sequence).
tq::capture::FrameProducer Yuy2Producer();
// Produces the given encoded frames in turn (frame i = frames[i % size]).
tq::capture::FrameProducer FixedFramesProducer(std::vector<std::vector<uint8_t>> frames);

// A picture handed to a frame callback, as top-down B, G, R.
cv::Mat PictureOf(TqImage image);

// The SDK initialised for each test.
class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(TqInitSdk(), TQ_OK); }
  void TearDown() override { TqDeinitSdk(); }
};

}  // namespace captest
