/*
 * Streams frames from emulated V4L2 devices through the SDK's public stream calls and checks what
 * reaches the callbacks: YUY2 and table-less MJPEG conversion against OpenCV, dropping of short
 * frames, the open/pause/resume/close states, stills from the device button, calls made from
 * inside a callback, a device that never sends, scaling to an enlarged model size and unplugging
 * mid-stream. Callbacks record into a Frames under its mutex while the test thread pumps the SDK's
 * event loop through tqtest::PumpUntil until enough has arrived or kPatience runs out. Each test
 * destroys its own camera; TearDown only destroys the manager.
 */
#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "capture/Camera.h"
#include "capture/CaptureTestSupport.h"
#include "support/TestEnv.h"

using namespace captest;

namespace {

// Frames come at once; the time-outs only bound a failing test, also on a
// loaded machine under a sanitizer.
constexpr std::chrono::seconds kPatience(30);

// What the callbacks saw; filled on the streaming thread.
struct Frames {
  std::mutex mutex;
  std::vector<cv::Mat> pictures;
  std::vector<TqCamera> cameras;
  int stills = 0;
  TqCamera stillCamera = nullptr;
  void* stillUser = nullptr;
  cv::Mat stillPicture;

  // Count and Stills lock because the streaming thread may be appending at the same moment.
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex);
    return pictures.size();
  }
  int Stills() {
    std::lock_guard<std::mutex> lock(mutex);
    return stills;
  }

  // Only the first 8 frames are converted into pictures; later ones push an empty Mat so Count
  // still counts every frame without copying large images. The camera handle is recorded for every
  // frame.
  static void OnFrame(TqCamera camera, TqImage image, void* user) {
    auto* self = static_cast<Frames*>(user);
    std::lock_guard<std::mutex> lock(self->mutex);
    if (self->pictures.size() < 8) self->pictures.push_back(PictureOf(image));
    else self->pictures.emplace_back();
    self->cameras.push_back(camera);
  }
  // The still callback's user value is a Frames**, not a Frames*, so a test can tell it received
  // its own user pointer and not the frame callback's; the pointer is recorded as given.
  static void OnStill(TqCamera camera, TqImage image, void* user) {
    auto* self = *static_cast<Frames**>(user);
    std::lock_guard<std::mutex> lock(self->mutex);
    ++self->stills;
    self->stillCamera = camera;
    self->stillUser = user;
    self->stillPicture = PictureOf(image);
  }
};

class CameraStreamTest : public CaptureTest {
 protected:
  // The model table, empty unless a test passes one, is installed only while Open runs, so it must
  // be in place when the manager and camera are created.
  TqCamera Open(tq::capture::EmulatedDeviceSetup setup, tq::capture::FrameProducer producer,
                tq::capture::CameraModelTable models = {}) {
    tq::capture::ScopedCameraModels installed(std::move(models));
    fake = machine.AddCamera("Cam", 0x0C45, 0x6366, "1-1", std::move(setup), std::move(producer));
    EXPECT_EQ(TqCreateDeviceMgr(nullptr, nullptr, &manager), TQ_OK);
    TqCamera camera = nullptr;
    EXPECT_EQ(TqCreateCamera(manager, 0, &camera), TQ_OK);
    return camera;
  }
  // Tests destroy their cameras themselves, some while still streaming, so only the manager is
  // left here.
  void TearDown() override {
    if (manager) {
      EXPECT_EQ(TqDestroyDeviceMgr(manager), TQ_OK);
    }
    CaptureTest::TearDown();
  }

  FakeMachine machine;
  FakeCamera fake;
  TqDeviceMgr manager = nullptr;
  Frames frames;
};

// Pixels of a delivered picture against OpenCV's own conversion.
double MaxDifference(const cv::Mat& a, const cv::Mat& b) {
  // reshape(1) turns channels into columns because minMaxLoc needs a single-channel matrix; the
  // result is the largest difference in any channel of any pixel.
  cv::Mat difference;
  cv::absdiff(a, b, difference);
  double most = 0;
  cv::minMaxLoc(difference.reshape(1), nullptr, &most);
  return most;
}

double MeanDifference(const cv::Mat& a, const cv::Mat& b) {
  cv::Mat difference;
  cv::absdiff(a, b, difference);
  const cv::Scalar mean = cv::mean(difference);
  // The worst of the three per-channel means, so a drift in one channel counts even when the
  // others match.
  return std::max({mean[0], mean[1], mean[2]});
}

TEST_F(CameraStreamTest, Yuy2FramesArriveBottomUpInBgrOrder) {
  // A stride of 640 is exactly 320 pixels x 2 bytes, so the frame has no row padding.
  const cv::Mat picture = TestPicture(320, 240, 3);
  const std::vector<uint8_t> yuy2 = ToYuy2(picture, 640);
  TqCamera camera = Open(SingleFormatSetup(V4L2_PIX_FMT_YUYV, 320, 240), FixedFramesProducer({yuy2}));
  ASSERT_EQ(TqOpenCameraStream(camera, &Frames::OnFrame, &frames), TQ_OK);
  ASSERT_TRUE(tqtest::PumpUntil([&] { return frames.Count() >= 2; }, kPatience));
  EXPECT_EQ(TqCloseCameraStream(camera), TQ_OK);

  cv::Mat expected;
  // OpenCV's conversion of the same bytes is the reference; PictureOf has already turned the
  // delivered bottom-up image top-down, so rows line up.
  cv::cvtColor(cv::Mat(240, 320, CV_8UC2, const_cast<uint8_t*>(yuy2.data())), expected, cv::COLOR_YUV2BGR_YUY2);
  std::lock_guard<std::mutex> lock(frames.mutex);
  ASSERT_EQ(frames.pictures[0].size(), cv::Size(320, 240));
  EXPECT_LE(MaxDifference(frames.pictures[0], expected), 1.0);
  EXPECT_EQ(frames.cameras[0], camera);
  EXPECT_EQ(TqDestroyCamera(camera), TQ_OK);
}

TEST_F(CameraStreamTest, MjpgFramesWithoutHuffmanTablesDecodeAndTruncatedOnesAreDropped) {
  const cv::Mat first = TestPicture(320, 240, 1), second = TestPicture(320, 240, 2);
  const std::vector<uint8_t> good = ToJpeg(first, /*stripTables=*/true);
  // The first half of a complete JPEG, so it ends partway through the scan.
  const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  const std::vector<uint8_t> next = ToJpeg(second, true);
  // Every second frame is cut short.
  TqCamera camera = Open(SingleFormatSetup(V4L2_PIX_FMT_MJPEG, 320, 240), FixedFramesProducer({good, cut, next, cut}));
  ASSERT_EQ(TqOpenCameraStream(camera, &Frames::OnFrame, &frames), TQ_OK);
  ASSERT_TRUE(tqtest::PumpUntil([&] { return frames.Count() >= 4; }, kPatience));
  EXPECT_EQ(TqCloseCameraStream(camera), TQ_OK);

  std::lock_guard<std::mutex> lock(frames.mutex);
  // Only whole frames came through, in order: first, second, first, ...,
  // each as OpenCV decodes the same frame.
  const cv::Mat decoded[2] = {cv::imdecode(good, cv::IMREAD_COLOR), cv::imdecode(next, cv::IMREAD_COLOR)};
  // Frame i must be good or next in turn; a delivered cut frame or a picture moved to a
  // neighbouring slot would break the alternation.
  for (size_t i = 0; i < 4; ++i) {
    const cv::Mat& expected = decoded[i % 2];
    ASSERT_EQ(frames.pictures[i].size(), expected.size());
    EXPECT_LE(MaxDifference(frames.pictures[i], expected), 2.0) << i;
    // And near the picture that was encoded, not a neighbour's.
    EXPECT_LE(MeanDifference(frames.pictures[i], i % 2 == 0 ? first : second), 3.0) << i;
  }
  EXPECT_EQ(TqDestroyCamera(camera), TQ_OK);
}

TEST_F(CameraStreamTest, ShortYuy2FramesAreDroppedAndTheStreamGoesOn) {
  const cv::Mat picture = TestPicture(64, 48, 0);
  // 128 bytes per row is 64 pixels x 2 with no padding; shortFrame is one byte short of a whole
  // frame.
  const std::vector<uint8_t> whole = ToYuy2(picture, 128);
  const std::vector<uint8_t> shortFrame(whole.begin(), whole.end() - 1);
  std::atomic<int> made{0};
  // The wrapper counts every frame the device makes, delivered or dropped.
  TqCamera camera = Open(SingleFormatSetup(V4L2_PIX_FMT_YUYV, 64, 48),
                         [&, inner = FixedFramesProducer({shortFrame, whole})](
                             const tq::capture::FrameRequest& request, uint8_t* buffer, size_t capacity) {
                           ++made;
                           return inner(request, buffer, capacity);
                         });
  ASSERT_EQ(TqOpenCameraStream(camera, &Frames::OnFrame, &frames), TQ_OK);
  ASSERT_TRUE(tqtest::PumpUntil([&] { return frames.Count() >= 3; }, kPatience));
  EXPECT_EQ(TqCloseCameraStream(camera), TQ_OK);
  EXPECT_GE(made.load(), 5);  // the short ones were made but never delivered
  // Production alternates short and whole, so n delivered frames need at least 2n - 1 made (2n if
  // a short one comes first), hence 2n <= made + 1.
  EXPECT_LE(frames.Count() * 2, static_cast<size_t>(made.load()) + 1);
  EXPECT_EQ(TqDestroyCamera(camera), TQ_OK);
}

TEST_F(CameraStreamTest, StreamStatesAndTheirResults) {
  TqCamera camera = Open(SingleFormatSetup(V4L2_PIX_FMT_YUYV, 64, 48), Yuy2Producer());
  // The still callback gets the address of this pointer as its user value; Frames::OnStill
  // dereferences it and the test compares it at the end.
  Frames* self = &frames;
  // Never streamed: closing is fine, pausing and resuming are not.
  EXPECT_EQ(TqCloseCameraStream(camera), TQ_OK);
  EXPECT_EQ(TqPauseCameraStream(camera), TQ_E_NOT_OPEN);
  EXPECT_EQ(TqResumeCameraStream(camera), TQ_E_NOT_OPEN);
  // A missing frame callback is an argument error, and so is a missing still callback for the Ex
  // form.
  EXPECT_EQ(TqOpenCameraStream(camera, nullptr, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqOpenCameraStreamEx(camera, &Frames::OnFrame, &frames, nullptr, nullptr), TQ_E_BAD_ARGUMENT);
  // None of the refused calls started the device.
  EXPECT_FALSE(fake.device->Streaming());

  ASSERT_EQ(TqOpenCameraStreamEx(camera, &Frames::OnFrame, &frames, &Frames::OnStill, &self), TQ_OK);
  // While streaming, a second open and any format change are refused as busy.
  EXPECT_EQ(TqOpenCameraStream(camera, &Frames::OnFrame, &frames), TQ_E_BUSY);
  CameraFormat format{TQ_CAMERA_SUBTYPE_YUY2, 30, 64, 48};
  EXPECT_EQ(TqSetCameraFormat(camera, &format), TQ_E_BUSY);

  // Pausing stops the device itself, and pumping for 30 ms afterwards must bring no new frame.
  EXPECT_EQ(TqPauseCameraStream(camera), TQ_OK);
  EXPECT_FALSE(fake.device->Streaming());
  const size_t whilePaused = frames.Count();
  tqtest::PumpFor(std::chrono::milliseconds(30));
  EXPECT_EQ(frames.Count(), whilePaused);
  EXPECT_EQ(TqResumeCameraStream(camera), TQ_OK);
  // More than two frames past the paused count shows the device streams again after resume.
  ASSERT_TRUE(tqtest::PumpUntil([&] { return frames.Count() > whilePaused + 2; }, kPatience));

  // The button makes the next frame a still, for the still callback.
  fake.device->PressButton();
  ASSERT_TRUE(tqtest::PumpUntil([&] { return frames.Stills() == 1; }, kPatience));
  {
    std::lock_guard<std::mutex> lock(frames.mutex);
    // The still arrives with the streaming camera, the user pointer given for stills and the
    // stream's 64x48 size.
    EXPECT_EQ(frames.stillCamera, camera);
    EXPECT_EQ(frames.stillUser, &self);
    EXPECT_EQ(frames.stillPicture.size(), cv::Size(64, 48));
  }
  // Closing twice is allowed, and after closing the stream counts as not open again.
  EXPECT_EQ(TqCloseCameraStream(camera), TQ_OK);
  EXPECT_EQ(TqCloseCameraStream(camera), TQ_OK);
  EXPECT_EQ(TqPauseCameraStream(camera), TQ_E_NOT_OPEN);
  // Destroying a streaming camera stops it first.
  ASSERT_EQ(TqOpenCameraStream(camera, &Frames::OnFrame, &frames), TQ_OK);
  EXPECT_EQ(TqDestroyCamera(camera), TQ_OK);
  EXPECT_FALSE(fake.device->Streaming());
}

// Stopping the stream from its own callback would wait for itself.
struct SelfStopper {
  std::mutex mutex;
  std::vector<TqResult> results;
  // Each frame tries to close, pause and destroy its own camera and then open it again; only the
  // first frame's four results are kept. Close, pause and destroy come back as device errors
  // instead of waiting on the callback's own thread, and open as busy since the stream is still
  // running.
  static void OnFrame(TqCamera camera, TqImage, void* user) {
    auto* self = static_cast<SelfStopper*>(user);
    const TqResult close = TqCloseCameraStream(camera), pause = TqPauseCameraStream(camera),
                   destroy = TqDestroyCamera(camera), open = TqOpenCameraStream(camera, &OnFrame, user);
    std::lock_guard<std::mutex> lock(self->mutex);
    if (self->results.empty()) self->results = {close, pause, destroy, open};
  }
};

TEST_F(CameraStreamTest, ACallbackCannotStopItsOwnStream) {
  TqCamera camera = Open(SingleFormatSetup(V4L2_PIX_FMT_YUYV, 64, 48), Yuy2Producer());
  SelfStopper stopper;
  ASSERT_EQ(TqOpenCameraStream(camera, &SelfStopper::OnFrame, &stopper), TQ_OK);
  ASSERT_TRUE(tqtest::PumpUntil([&] {
    std::lock_guard<std::mutex> lock(stopper.mutex);
    return !stopper.results.empty();
  }, kPatience));
  EXPECT_EQ(stopper.results, (std::vector<TqResult>{TQ_E_DEVICE, TQ_E_DEVICE, TQ_E_DEVICE, TQ_E_BUSY}));
  // None of the four calls stopped the stream.
  EXPECT_TRUE(fake.device->Streaming());
  EXPECT_EQ(TqDestroyCamera(camera), TQ_OK);
}

// A callback asking for its camera's format while another thread closes or
// pauses the stream must not wait for that thread (which waits for it).
struct FormatReader {
  std::atomic<int> frames{0};
  std::atomic<int> wrong{0};
  // Reading the format must succeed with the open 64-pixel width even while the test thread closes
  // or pauses, and setting even the same format from inside a stream must be refused as busy.
  static void OnFrame(TqCamera camera, TqImage, void* user) {
    auto* self = static_cast<FormatReader*>(user);
    CameraFormat format{};
    if (TqGetCameraFormat(camera, &format) != TQ_OK || format.width != 64) ++self->wrong;
    const CameraFormat same{TQ_CAMERA_SUBTYPE_YUY2, 30, 64, 48};
    if (TqSetCameraFormat(camera, &same) != TQ_E_BUSY) ++self->wrong;
    ++self->frames;
  }
};

TEST_F(CameraStreamTest, CallbacksMayAskForTheFormatWhileTheStreamIsPausedOrClosed) {
  TqCamera camera = Open(SingleFormatSetup(V4L2_PIX_FMT_YUYV, 64, 48), Yuy2Producer());
  FormatReader reader;
  // Twenty quick open/pause/resume/close rounds give callbacks many chances to run while a pause
  // or close is under way.
  for (int round = 0; round < 20; ++round) {
    ASSERT_EQ(TqOpenCameraStream(camera, &FormatReader::OnFrame, &reader), TQ_OK);
    EXPECT_EQ(TqPauseCameraStream(camera), TQ_OK);
    EXPECT_EQ(TqResumeCameraStream(camera), TQ_OK);
    EXPECT_EQ(TqCloseCameraStream(camera), TQ_OK);
  }
  // At least some callbacks must have run for the wrong count to mean anything.
  EXPECT_GT(reader.frames.load(), 0);
  EXPECT_EQ(reader.wrong.load(), 0);
  EXPECT_EQ(TqDestroyCamera(camera), TQ_OK);
}

TEST_F(CameraStreamTest, ADeviceThatDeliversNothingDoesNotOpen) {
  auto setup = SingleFormatSetup(V4L2_PIX_FMT_YUYV, 64, 48);
  // A silent device delivers no frames once streaming.
  setup.silent = true;
  TqCamera camera = Open(setup, Yuy2Producer());
  // Shortens the wait for a first frame to 100 ms; opening then fails as a device error, leaves
  // the device stopped and the stream not open.
  camera->firstFrameTimeoutMs = 100;
  EXPECT_EQ(TqOpenCameraStream(camera, &Frames::OnFrame, &frames), TQ_E_DEVICE);
  EXPECT_FALSE(fake.device->Streaming());
  EXPECT_EQ(TqPauseCameraStream(camera), TQ_E_NOT_OPEN);
  EXPECT_EQ(TqDestroyCamera(camera), TQ_OK);
}

TEST_F(CameraStreamTest, FramesAreScaledUpToAnEnlargedSize) {
  tq::capture::CameraModelTable models;
  tq::capture::CameraModelInfo model;
  model.vendorId = 0x0C45;
  model.productId = 0x6366;
  model.largestWidth = 2592;
  model.largestHeight = 1944;
  models.models = {model};
  // Grey frames: only their size matters here, and they cost nothing to make.
  const std::vector<uint8_t> grey(1600 * 1200 * 2, 0x80);
  TqCamera camera = Open(SingleFormatSetup(V4L2_PIX_FMT_YUYV, 1600, 1200, 15), FixedFramesProducer({grey}), models);
  const CameraFormat enlarged{TQ_CAMERA_SUBTYPE_YUY2, 15, 2592, 1944};
  // The enlarged size is accepted while the device keeps streaming at its native 1600x1200; each
  // frame is scaled up to 2592x1944 before delivery.
  ASSERT_EQ(TqSetCameraFormat(camera, &enlarged), TQ_OK);
  EXPECT_EQ(fake.device->CurrentWidth(), 1600u);
  ASSERT_EQ(TqOpenCameraStream(camera, &Frames::OnFrame, &frames), TQ_OK);
  ASSERT_TRUE(tqtest::PumpUntil([&] { return frames.Count() >= 2; }, kPatience));
  EXPECT_EQ(TqCloseCameraStream(camera), TQ_OK);
  {
    std::lock_guard<std::mutex> lock(frames.mutex);
    EXPECT_EQ(frames.pictures[0].size(), cv::Size(2592, 1944));
    EXPECT_EQ(frames.pictures[1].size(), cv::Size(2592, 1944));
  }
  // Back at the native size no scaling happens.
  frames.pictures.clear();
  const CameraFormat native{TQ_CAMERA_SUBTYPE_YUY2, 15, 1600, 1200};
  ASSERT_EQ(TqSetCameraFormat(camera, &native), TQ_OK);
  ASSERT_EQ(TqOpenCameraStream(camera, &Frames::OnFrame, &frames), TQ_OK);
  ASSERT_TRUE(tqtest::PumpUntil([&] { return frames.Count() >= 1; }, kPatience));
  EXPECT_EQ(TqCloseCameraStream(camera), TQ_OK);
  EXPECT_EQ(frames.pictures[0].size(), cv::Size(1600, 1200));
  EXPECT_EQ(TqDestroyCamera(camera), TQ_OK);
}

TEST_F(CameraStreamTest, UnplugWhileStreamingEndsTheStreamAndDetachesTheCamera) {
  TqCamera camera = Open(SingleFormatSetup(V4L2_PIX_FMT_YUYV, 64, 48), Yuy2Producer());
  ASSERT_EQ(TqOpenCameraStream(camera, &Frames::OnFrame, &frames), TQ_OK);
  ASSERT_TRUE(tqtest::PumpUntil([&] { return frames.Count() >= 2; }, kPatience));
  // Unplugging stops the emulated device and announces the removal; the camera learns of it only
  // through the events pumped below.
  machine.Unplug(fake);
  ASSERT_TRUE(tqtest::PumpUntil([&] {
    int32_t index = 0;
    TqGetCameraIndex(camera, &index);
    // Once the removal is handled, the camera reports index -1 and its stream has ended.
    return index == -1 && camera->stream->Ended();
  }, kPatience));
  const size_t afterEnd = frames.Count();
  tqtest::PumpFor(std::chrono::milliseconds(30));
  EXPECT_EQ(frames.Count(), afterEnd);
  // Pausing an ended stream is a device error, unlike TQ_E_NOT_OPEN for a stream never opened or
  // already closed.
  EXPECT_EQ(TqPauseCameraStream(camera), TQ_E_DEVICE);
  CameraCfgInfo info{};
  // The detached camera still answers with the information it had, such as the vendor id.
  EXPECT_EQ(TqGetCameraCfgInfo(camera, &info), TQ_OK);
  EXPECT_EQ(info.vendorId, 0x0C45);
  EXPECT_EQ(TqDestroyCamera(camera), TQ_OK);
}

}  // namespace
