/*
 * Helpers for the capture tests: a manual clock whose timers fire only when a test advances time,
 * a guard that hides TQ_VIRTUAL_DEVICES, a FakeMachine that plugs emulated cameras, microphones
 * and metadata nodes into a device source, ready-made device setups, and producers that fill frame
 * buffers with generated or fixed data. Frames flow from a producer into an EmulatedVideoDevice
 * that the machine's opener serves under an "emulated:" node name. Pictures come back through
 * PictureOf, which undoes the bottom-up row order that ToJpeg also applies before encoding.
 */
#include "capture/CaptureTestSupport.h"

#include <linux/videodev2.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Image/files/ImageCodec.h"
#include "capture/frames/Yuy2ToBgr.h"
#include "core/image/ImageRecord.h"

namespace captest {

// Arms and disarms a Timer entry shared with the clock; the clock keeps every entry in its list,
// so clearing due in the destructor is what stops a destroyed timer from firing later.
class ManualClock::ManualTimer : public tq::capture::RescanTimer {
 public:
  ManualTimer(ManualClock& clock, std::shared_ptr<Timer> timer) : clock_(clock), timer_(std::move(timer)) {}
  ~ManualTimer() override { timer_->due.reset(); }
  // Due times are absolute on the clock: Start(50) at now 100 fires once Advance passes 150, and a
  // second Start replaces the first.
  void Start(int delayMs) override { timer_->due = clock_.now_ + delayMs; }
  void Stop() override { timer_->due.reset(); }

 private:
  ManualClock& clock_;
  std::shared_ptr<Timer> timer_;
};

tq::capture::RescanTimerFactory ManualClock::Factory() {
  // Every timer the SDK makes is registered with this clock for good; the factory captures this,
  // so the clock must outlive the timers it makes.
  return [this](std::function<void()> fire) -> std::unique_ptr<tq::capture::RescanTimer> {
    auto timer = std::make_shared<Timer>();
    timer->fire = std::move(fire);
    timers_.push_back(timer);
    return std::make_unique<ManualTimer>(*this, timer);
  };
}

// Fires armed timers due by now + ms one at a time in due order, the earliest registered first on
// ties. now_ is set to each due time and due is cleared before firing, so a timer restarted from
// its own callback counts from that moment and can fire again in the same call: a 100 ms timer
// restarted on each firing and advanced by 250 from 0 fires at 100 and 200 and ends at now 250.
void ManualClock::Advance(int64_t ms) {
  const int64_t end = now_ + ms;
  for (;;) {
    std::shared_ptr<Timer> next;
    for (const auto& timer : timers_)
      if (timer->due && *timer->due <= end && (!next || *timer->due < *next->due)) next = timer;
    if (!next) break;
    now_ = *next->due;
    next->due.reset();
    next->fire();
  }
  now_ = end;
}

// The earliest armed due time, or empty when no timer is armed.
std::optional<int64_t> ManualClock::NextDue() const {
  std::optional<int64_t> next;
  for (const auto& timer : timers_)
    if (timer->due && (!next || *timer->due < *next)) next = timer->due;
  return next;
}

// Saves any TQ_VIRTUAL_DEVICES value and unsets it for the guard's lifetime; the destructor
// restores the saved value or leaves it unset.
VirtualDevicesOff::VirtualDevicesOff() {
  if (const char* value = std::getenv("TQ_VIRTUAL_DEVICES")) saved_ = value;
  unsetenv("TQ_VIRTUAL_DEVICES");
}

VirtualDevicesOff::~VirtualDevicesOff() {
  if (saved_)
    setenv("TQ_VIRTUAL_DEVICES", saved_->c_str(), 1);
  else
    unsetenv("TQ_VIRTUAL_DEVICES");
}

FakeMachine::FakeMachine() : timers_(clock.Factory()) {}

// Builds the camera's device record: sysName video<n> from a counter shared with microphones and
// metadata nodes, a sysPath under the USB port at interface 1.0, and the capture capability. The
// opener serves the emulated device under the node name; present makes the camera there from the
// start, otherwise it arrives as a plug event.
FakeCamera FakeMachine::AddCamera(const std::string& name, uint16_t vendor, uint16_t product,
                                  const std::string& port, tq::capture::EmulatedDeviceSetup setup,
                                  tq::capture::FrameProducer producer, bool present) {
  FakeCamera camera;
  camera.device = std::make_shared<tq::capture::EmulatedVideoDevice>(std::move(setup), std::move(producer));
  const std::string sysName = "video" + std::to_string(nodes_++);
  camera.info.subsystem = "video4linux";
  camera.info.node = "emulated:" + sysName;
  camera.info.sysName = sysName;
  camera.info.sysPath = "/sys/devices/usb/" + port + "/" + port + ":1.0/video4linux/" + sysName;
  camera.info.name = name;
  camera.info.usbVendorId = vendor;
  camera.info.usbProductId = product;
  camera.info.usbPort = port;
  camera.info.usbInterface = 0;
  camera.info.nodeIndex = 0;
  camera.info.properties["ID_V4L_CAPABILITIES"] = ":capture:";
  opener_.Add(camera.info.node, camera.device);
  if (present)
    source_->Preload(camera.info);
  else
    source_->Plug(camera.info);
  return camera;
}

// A sound node on the given USB port at interface 1 with fixed vendor and product ids; no opener
// entry is made for it.
platform::DeviceInfo FakeMachine::AddMicrophone(const std::string& name, const std::string& port, bool present) {
  platform::DeviceInfo info;
  info.subsystem = "sound";
  info.sysName = "pcmC" + std::to_string(nodes_++) + "D0c";
  info.node = "/dev/snd/" + info.sysName;
  info.sysPath = "/sys/devices/usb/" + port + "/sound/" + info.sysName;
  info.name = name;
  info.usbVendorId = 0x0d8c;
  info.usbProductId = 0x0014;
  info.usbPort = port;
  info.usbInterface = 1;
  if (present)
    source_->Preload(info);
  else
    source_->Plug(info);
  return info;
}

// A second video node (nodeIndex 1) on the port, without the capture capability or an opener
// entry, always present from the start.
void FakeMachine::AddMetadataNode(const std::string& port) {
  platform::DeviceInfo info;
  info.subsystem = "video4linux";
  info.sysName = "video" + std::to_string(nodes_++);
  info.node = "emulated:" + info.sysName;
  info.sysPath = "/sys/devices/usb/" + port + "/video4linux/" + info.sysName;
  info.usbPort = port;
  info.nodeIndex = 1;
  info.properties["ID_V4L_CAPABILITIES"] = ":";
  source_->Preload(info);
}

// The device stops first, then the removal of its sysPath is announced.
void FakeMachine::Unplug(const FakeCamera& camera) {
  camera.device->Unplug();
  source_->Unplug(camera.info.sysPath);
}

tq::capture::EmulatedDeviceSetup SingleFormatSetup(uint32_t fourcc, uint32_t width, uint32_t height, uint32_t rate) {
  tq::capture::EmulatedDeviceSetup setup;
  // One pixel format with one fixed size and one rate.
  setup.formats = {{fourcc, {{false, width, height}}, {rate}}};
  return setup;
}

tq::capture::EmulatedDeviceSetup WebcamSetup() {
  tq::capture::EmulatedDeviceSetup setup;
  setup.card = "Webcam";
  setup.formats = {{V4L2_PIX_FMT_YUYV, {{false, 640, 480}, {false, 1280, 720}}, {30, 15}},
                  {V4L2_PIX_FMT_MJPEG, {{false, 1920, 1080}}, {30, 15}}};
  // Starts with automatic white balance on and exposure in aperture-priority mode.
  setup.controls = {{V4L2_CID_BRIGHTNESS, -64, 64, 1, 0, 0},
                   {V4L2_CID_WHITE_BALANCE_TEMPERATURE, 2800, 6500, 10, 4600, 4600},
                   {V4L2_CID_AUTO_WHITE_BALANCE, 0, 1, 1, 1, 1},
                   {V4L2_CID_EXPOSURE_ABSOLUTE, 3, 2047, 1, 250, 250},
                   {V4L2_CID_EXPOSURE_AUTO, 0, 3, 1, V4L2_EXPOSURE_APERTURE_PRIORITY,
                    V4L2_EXPOSURE_APERTURE_PRIORITY}};
  return setup;
}

cv::Mat TestPicture(int width, int height, uint64_t seed) {
  cv::Mat picture(height, width, CV_8UC3);
  // The three channels are 3x + 17 seed, 2y + 5 seed and (x + y) / 2 + 29 seed, each mod 256, so
  // each seed gives a different picture; at seed 1 pixel (0,0) starts as (17, 5, 29) before the
  // blur.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uint8_t>((x * 3 + seed * 17) & 0xFF),
                                               static_cast<uint8_t>((y * 2 + seed * 5) & 0xFF),
                                               static_cast<uint8_t>(((x + y) / 2 + seed * 29) & 0xFF));
  // Smooth the chroma so that 4:2:2 subsampling keeps the picture.
  cv::GaussianBlur(picture, picture, cv::Size(3, 3), 0);
  return picture;
}

std::vector<uint8_t> ToYuy2(const cv::Mat& picture, int stride) {
  // stride is bytes per row and must hold 2 bytes per pixel; any bytes past that stay zero.
  std::vector<uint8_t> frame(static_cast<size_t>(stride) * picture.rows, 0);
  tq::capture::ConvertBgrToYuy2(picture.data, static_cast<int32_t>(picture.step), picture.cols, picture.rows,
                                frame.data(), stride);
  return frame;
}

std::vector<uint8_t> ToJpeg(const cv::Mat& picture, bool stripTables) {
  cv::Mat flipped;
  // The picture is flipped first so that the encoder, which reads TqImageRec rows bottom-up,
  // writes an upright JPEG.
  cv::flip(picture, flipped, 0);
  TqImageRec view{};
  view.bits = flipped.data;
  view.width = flipped.cols;
  view.height = flipped.rows;
  view.widthStep = static_cast<int32_t>(flipped.step);
  view.type = TQ_IMAGE_COLOR;
  view.xDpi = view.yDpi = 96;
  view.roi = tq::WholeRoi(view.width, view.height);
  std::vector<uint8_t> jpeg;
  EXPECT_EQ(tq::EncodeJpeg(view, 90, jpeg), TQ_OK);
  if (!stripTables) return jpeg;
  // Drop every DHT segment before the scan, as Motion-JPEG cameras send.
  std::vector<uint8_t> stripped(jpeg.begin(), jpeg.begin() + 2);
  size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA) {
    const size_t length = (size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]) + 2;
    if (jpeg[at + 1] != 0xC4) stripped.insert(stripped.end(), jpeg.begin() + at, jpeg.begin() + at + length);
    at += length;
  }
  stripped.insert(stripped.end(), jpeg.begin() + at, jpeg.end());
  return stripped;
}

tq::capture::FrameProducer Yuy2Producer() {
  // Makes a fresh picture at the requested size, seeded by the frame sequence, converts it at the
  // device's bytesPerLine and copies at most capacity bytes, returning how many were written.
  return [](const tq::capture::FrameRequest& request, uint8_t* buffer, size_t capacity) -> size_t {
    const cv::Mat picture =
        TestPicture(static_cast<int>(request.width), static_cast<int>(request.height), request.sequence);
    const std::vector<uint8_t> frame = ToYuy2(picture, static_cast<int>(request.bytesPerLine));
    const size_t size = std::min(frame.size(), capacity);
    std::memcpy(buffer, frame.data(), size);
    return size;
  };
}

tq::capture::FrameProducer FixedFramesProducer(std::vector<std::vector<uint8_t>> frames) {
  return [frames = std::move(frames)](const tq::capture::FrameRequest& request, uint8_t* buffer,
                                      size_t capacity) -> size_t {
    // Frames repeat in order by sequence number, so the list's length sets the cycle.
    const std::vector<uint8_t>& frame = frames[request.sequence % frames.size()];
    const size_t size = std::min(frame.size(), capacity);
    std::memcpy(buffer, frame.data(), size);
    return size;
  };
}

cv::Mat PictureOf(TqImage image) {
  // Wraps the image's 3-channel 8-bit rows without copying; the flip writes a new top-down Mat
  // that owns its pixels, so the result stays valid after the image is released.
  cv::Mat memory(image->height, image->width, CV_8UC3, image->bits, static_cast<size_t>(image->widthStep));
  cv::Mat picture;
  cv::flip(memory, picture, 0);
  return picture;
}

}  // namespace captest
