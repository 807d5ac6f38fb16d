/*
 * Sets up an emulated device as the virtual document camera and draws its frames. TheVirtualCamera
 * makes the process's one device on first use, with a SceneProducer as its frame source. The
 * producer draws the desk scene at the pose PageMotion gives for the stream time and encodes it as
 * YUYV or JPEG. It reuses that encoding while the pose and format stay the same, and it presses
 * the device's button through a weak pointer.
 */
#include "capture/virtual/VirtualDocumentCamera.h"

#include <linux/videodev2.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "Image/files/ImageCodec.h"
#include "Image/scene/DeskScene.h"
#include "Image/scene/PageMotion.h"
#include "capture/frames/Yuy2ToBgr.h"
#include "capture/virtual/EmulatedVideoDevice.h"

namespace tq::capture {
namespace {

// The scene is drawn at most this large and scaled up to larger frames:
// drawing is the slow part, and the page's text needs no more.
constexpr int kDrawWidth = 1632;
// Quality passed to EncodeJpeg for every MJPEG frame.
constexpr int kJpegQuality = 80;

EmulatedDeviceSetup VirtualSetup() {
  EmulatedDeviceSetup setup;
  setup.card = "Virtual Document Camera";
  setup.paced = true;
  // Each of these seven discrete sizes is offered in both formats at 30, 15, 10 and 5 frames per
  // second.
  const uint32_t sizes[][2] = {{640, 480}, {1280, 960}, {1600, 1200}, {1920, 1080},
                               {2048, 1536}, {2592, 1944}, {3264, 2448}};
  for (uint32_t fourcc : {V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_YUYV}) {
    EmulatedFormat format;
    format.fourcc = fourcc;
    for (const auto& size : sizes) format.sizes.push_back({false, size[0], size[1]});
    format.rates = {30, 15, 10, 5};
    setup.formats.push_back(format);
  }
  // Fields run id, minimum, maximum, step, default, value, so each control starts at its default.
  setup.controls = {{V4L2_CID_BRIGHTNESS, -64, 64, 1, 0, 0},
                   {V4L2_CID_CONTRAST, 0, 100, 1, 50, 50},
                   {V4L2_CID_SATURATION, 0, 100, 1, 60, 60},
                   {V4L2_CID_SHARPNESS, 0, 7, 1, 3, 3},
                   {V4L2_CID_GAMMA, 72, 500, 1, 100, 100},
                   {V4L2_CID_WHITE_BALANCE_TEMPERATURE, 2800, 6500, 10, 4600, 4600},
                   {V4L2_CID_AUTO_WHITE_BALANCE, 0, 1, 1, 1, 1},
                   {V4L2_CID_EXPOSURE_ABSOLUTE, 1, 5000, 1, 157, 157},
                   {V4L2_CID_EXPOSURE_AUTO, 0, 3, 1, V4L2_EXPOSURE_APERTURE_PRIORITY,
                    V4L2_EXPOSURE_APERTURE_PRIORITY},
                   {V4L2_CID_FOCUS_ABSOLUTE, 0, 1023, 1, 0, 0},
                   {V4L2_CID_FOCUS_AUTO, 0, 1, 1, 1, 1}};
  return setup;
}

// Draws the frames: the scene at the page's pose of the moment, encoded
// once per pose and copied into every buffer while the page lies still.
class SceneProducer {
 public:
  explicit SceneProducer(std::function<void()> pressButton) : pressButton_(std::move(pressButton)) {}

  size_t Produce(const FrameRequest& request, uint8_t* buffer, size_t capacity) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A new size rebuilds the scene and the motion, so the page's movement starts over from the
    // centre.
    if (request.width != width_ || request.height != height_) Restart(request.width, request.height);
    // Sequence 0 marks a new stream, so its first rest may press the button even if the previous
    // stream pressed in the same rest.
    if (request.sequence == 0) lastPressRest_ = -1;
    PressAtRest(request.streamTimeMs);
    const scene::SheetPose pose = motion_->PoseAt(request.streamTimeMs);
    // Poses are compared exactly; while the page lies still they stay equal, and the stored
    // encoding is copied without drawing.
    if (!ready_ || fourcc_ != request.fourcc || pose.centreX != drawnPose_.centreX ||
        pose.centreY != drawnPose_.centreY || pose.angleDeg != drawnPose_.angleDeg) {
      Draw(pose, request);
    }
    // A smaller buffer gets a truncated frame; a failed JPEG encode leaves the encoding empty,
    // which gives 0 bytes.
    const size_t size = std::min(encoded_.size(), capacity);
    std::memcpy(buffer, encoded_.data(), size);
    return size;
  }

 private:
  void Restart(uint32_t width, uint32_t height) {
    width_ = width;
    height_ = height;
    ready_ = false;
    // Example: width 3264 gives scale 0.5, so the scene is drawn at 1632 x 1224 and scaled up;
    // widths up to 1632 are drawn at full size.
    const double scale = std::min(1.0, static_cast<double>(kDrawWidth) / width);
    params_ = scene::SceneParams{};
    params_.width = std::max(1, static_cast<int>(std::lround(width * scale)));
    params_.height = std::max(1, static_cast<int>(std::lround(height * scale)));
    scene::Sheet page;
    // The page is 70% of the drawn height and height/√2 wide; a 1224 height gives roughly 857 x
    // 606.
    page.height = params_.height * 0.7;
    page.width = page.height / std::sqrt(2.0);
    page.pose = {params_.width / 2.0, params_.height / 2.0, 4};
    params_.sheets = {page};
    motion_ = std::make_unique<scene::PageMotion>(page.pose, scene::MotionParams{}, params_.width, params_.height, 7);
  }

  // A user lays the page down, then presses the button.
  void PressAtRest(int64_t ms) {
    const scene::MotionParams timing;
    const int64_t period = timing.restMs + timing.moveMs;
    // Before one second the rest index is -1, which never exceeds lastPressRest_, so nothing is
    // pressed; after that, each motion period has its own index.
    const int64_t rest = ms < 1000 ? -1 : ms / period;
    // At most one press per period index, and only while the page is not moving.
    if (rest > lastPressRest_ && !motion_->MovingAt(ms)) {
      lastPressRest_ = rest;
      if (pressButton_) pressButton_();
    }
  }

  void Draw(const scene::SheetPose& pose, const FrameRequest& request) {
    params_.sheets[0].pose = pose;
    scene::RenderScene(params_, frameNumber_++, drawn_);
    // The sizes differ only when the drawing was scaled down by kDrawWidth.
    if (drawn_.cols != static_cast<int>(width_) || drawn_.rows != static_cast<int>(height_))
      cv::resize(drawn_, full_, cv::Size(static_cast<int>(width_), static_cast<int>(height_)), 0, 0, cv::INTER_LINEAR);
    else
      full_ = drawn_;
    if (request.fourcc == V4L2_PIX_FMT_YUYV) {
      // YUYV takes two bytes per pixel, so 640 x 480 needs 614400 bytes with a stride of 1280.
      encoded_.resize(static_cast<size_t>(width_) * height_ * 2);
      ConvertBgrToYuy2(full_.data, static_cast<int32_t>(full_.step), static_cast<int32_t>(width_),
                       static_cast<int32_t>(height_), encoded_.data(), static_cast<int32_t>(width_ * 2));
    } else {
      // The encoder reads bottom-up rows, as images keep them.
      cv::flip(full_, flipped_, 0);
      TqImageRec view{};
      view.bits = flipped_.data;
      view.width = full_.cols;
      view.height = full_.rows;
      view.widthStep = static_cast<int32_t>(flipped_.step);
      view.type = TQ_IMAGE_COLOR;
      view.xDpi = view.yDpi = kDefaultDpi;
      view.roi = WholeRoi(view.width, view.height);
      if (EncodeJpeg(view, kJpegQuality, encoded_) != TQ_OK) encoded_.clear();
    }
    drawnPose_ = pose;
    fourcc_ = request.fourcc;
    ready_ = true;
  }

  std::function<void()> pressButton_;
  std::mutex mutex_;
  uint32_t width_ = 0, height_ = 0, fourcc_ = 0;
  bool ready_ = false;
  scene::SceneParams params_;
  std::unique_ptr<scene::PageMotion> motion_;
  scene::SheetPose drawnPose_;
  uint64_t frameNumber_ = 0;
  // -1 means no press has happened yet in this stream.
  int64_t lastPressRest_ = -1;
  cv::Mat drawn_, full_, flipped_;
  std::vector<uint8_t> encoded_;
};

// A function-local static that every open shares, so the format chosen through one port stays for
// the next.
std::shared_ptr<EmulatedVideoDevice> TheVirtualCamera() {
  static std::once_flag made;
  static std::shared_ptr<EmulatedVideoDevice> device;
  std::call_once(made, [] {
    // The weak pointer exists before the device and is filled in after it, so the producer's
    // callback reaches the device without owning it.
    auto weak = std::make_shared<std::weak_ptr<EmulatedVideoDevice>>();
    auto producer = std::make_shared<SceneProducer>([weak] {
      if (auto camera = weak->lock()) camera->PressButton();
    });
    device = std::make_shared<EmulatedVideoDevice>(
        VirtualSetup(), [producer](const FrameRequest& request, uint8_t* buffer, size_t capacity) {
          return producer->Produce(request, buffer, capacity);
        });
    *weak = device;
  });
  return device;
}

}  // namespace

// Each call gives a new port on the same shared device.
std::unique_ptr<VideoPort> OpenVirtualDocumentCamera() { return TheVirtualCamera()->Open(); }

}  // namespace tq::capture
