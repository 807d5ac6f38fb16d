/*
 * Emulates a V4L2 capture device in memory, reached through ports that forward every request to
 * one shared device. The device keeps its formats, controls and buffers under one mutex. The first
 * port that gets buffers through REQBUFS owns them until it releases them or is destroyed, and
 * other ports get -EBUSY for streaming requests meanwhile. DQBUF hands out the lowest queued
 * buffer, paced by a timerfd when asked, and draws the frame through the producer with the lock
 * released. Unplug turns every later request into -ENODEV. EmulatedDeviceOpener maps node names to
 * devices so that OpenVideoPort finds them.
 */
#include "capture/virtual/EmulatedVideoDevice.h"

#include <linux/videodev2.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace tq::capture {
namespace {

// REQBUFS grants at most this many buffers: a request for 4 gets 4, and a request for 20 gets 8.
constexpr uint32_t kMaxBuffers = 8;
constexpr uint32_t kOffsetUnit = 4096;  // buffer i is mapped at offset i * 4096

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Zero-fills the field and copies at most size - 1 bytes, so the text always ends with a NUL; size
// must be above 0. A 40-character card name in a 32-byte field keeps its first 31 characters.
void CopyText(uint8_t* target, size_t size, const std::string& text) {
  std::memset(target, 0, size);
  std::memcpy(target, text.data(), std::min(text.size(), size - 1));
}

// Like a camera's firmware: a manual value is refused while its automatic
// mode runs.
struct AutoPair {
  uint32_t manual;
  uint32_t automatic;
  // The exposure control is a menu, so its automatic mode is off only at V4L2_EXPOSURE_MANUAL; the
  // other automatic controls are off at 0.
  bool exposureMenu;
};
constexpr AutoPair kAutoPairs[] = {
    {V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_AUTO_WHITE_BALANCE, false},
    {V4L2_CID_GAIN, V4L2_CID_AUTOGAIN, false},
    {V4L2_CID_FOCUS_ABSOLUTE, V4L2_CID_FOCUS_AUTO, false},
    {V4L2_CID_HUE, V4L2_CID_HUE_AUTO, false},
    {V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_EXPOSURE_AUTO, true},
};

}  // namespace

// The port's address is its identity for buffer ownership. Destroying a port releases the buffers
// it owns, so a port dropped mid-stream frees the device for the next one.
class EmulatedVideoPort : public VideoPort {
 public:
  explicit EmulatedVideoPort(std::shared_ptr<EmulatedVideoDevice> device) : device_(std::move(device)) {}
  ~EmulatedVideoPort() override { device_->Release(this); }
  int Ioctl(unsigned long request, void* argument) override { return device_->Ioctl(this, request, argument); }
  void* Map(size_t length, int64_t offset) override { return device_->Map(length, offset); }
  // Nothing to unmap: the memory belongs to the device's buffers.
  void Unmap(void*, size_t) override {}
  int PollFd() const override { return device_->PollFd(); }
  std::unique_ptr<StillButton> CompanionButton() override { return device_->button_.Share(); }

 private:
  std::shared_ptr<EmulatedVideoDevice> device_;
};

// Starts at the first format's first size and first rate, or 30 when it lists no rate; a stepwise
// first entry gives its minimum size. Controls are copied, so setting them leaves setup_
// unchanged.
EmulatedVideoDevice::EmulatedVideoDevice(EmulatedDeviceSetup setup, FrameProducer producer)
    : setup_(std::move(setup)), producer_(std::move(producer)),
      timerFd_(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)), controls_(setup_.controls) {
  if (!setup_.formats.empty()) {
    const EmulatedFormat& first = setup_.formats.front();
    fourcc_ = first.fourcc;
    if (!first.sizes.empty()) width_ = first.sizes.front().width, height_ = first.sizes.front().height;
    rate_ = first.rates.empty() ? 30 : first.rates.front();
  }
}

EmulatedVideoDevice::~EmulatedVideoDevice() {
  if (timerFd_ >= 0) ::close(timerFd_);
}

// Refused once unplugged; each port holds the device alive through its shared pointer.
std::unique_ptr<VideoPort> EmulatedVideoDevice::Open() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (gone_) return nullptr;
  return std::make_unique<EmulatedVideoPort>(shared_from_this());
}

void EmulatedVideoDevice::Unplug() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The one-shot timer below has no interval and a 1 ns value, so it fires once; the stream's next
  // dequeue then gets -ENODEV.
  gone_ = true;
  // Wake a stream that waits for its next frame, as the kernel does.
  itimerspec soon{};
  soon.it_value.tv_nsec = 1;
  ::timerfd_settime(timerFd_, 0, &soon, nullptr);
}

// Caller holds mutex_. A zeroed itimerspec disarms the timer, and so does a silent device. When
// paced, the interval is 1e9 / rate ns, so 30 fps gives 33,333,333 ns; when unpaced, it is 1000
// ns, which keeps the timer firing almost continuously. The first expiry comes one interval after
// arming.
void EmulatedVideoDevice::ArmTimer(bool on) {
  itimerspec timing{};
  if (on && !setup_.silent) {
    const long interval = setup_.paced && rate_ > 0 ? 1000000000L / rate_ : 1000L;
    timing.it_interval.tv_sec = interval / 1000000000L;
    timing.it_interval.tv_nsec = interval % 1000000000L;
    timing.it_value = timing.it_interval;
  }
  ::timerfd_settime(timerFd_, 0, &timing, nullptr);
}

uint32_t EmulatedVideoDevice::CurrentFourcc() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fourcc_;
}
uint32_t EmulatedVideoDevice::CurrentWidth() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return width_;
}
uint32_t EmulatedVideoDevice::CurrentHeight() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return height_;
}
uint32_t EmulatedVideoDevice::CurrentRate() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return rate_;
}
bool EmulatedVideoDevice::Streaming() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return streaming_;
}
// Gives 0 for an id the device lacks.
int32_t EmulatedVideoDevice::ControlValue(uint32_t id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const EmulatedControl& control : controls_)
    if (control.id == id) return control.value;
  return 0;
}

// The first format with that fourcc wins when the setup lists one twice.
const EmulatedFormat* EmulatedVideoDevice::FindFormat(uint32_t fourcc) const {
  for (const EmulatedFormat& format : setup_.formats)
    if (format.fourcc == fourcc) return &format;
  return nullptr;
}

// A discrete entry matches only exactly. A stepwise entry matches a value inside [min, max] that
// lies a whole number of steps above the minimum, and a step of 0 allows the minimum alone. With
// widths 640..1280 in steps of 16, 656 matches and 650 does not.
bool EmulatedVideoDevice::HasSize(const EmulatedFormat& format, uint32_t width, uint32_t height) const {
  for (const EmulatedFrameSizes& sizes : format.sizes) {
    if (!sizes.stepwise) {
      if (sizes.width == width && sizes.height == height) return true;
      continue;
    }
    auto inRange = [](uint32_t value, uint32_t low, uint32_t high, uint32_t step) {
      return value >= low && value <= high && (step == 0 ? value == low : (value - low) % step == 0);
    };
    if (inRange(width, sizes.width, sizes.maxWidth, sizes.stepWidth) &&
        inRange(height, sizes.height, sizes.maxHeight, sizes.stepHeight))
      return true;
  }
  return false;
}

// Drivers answer a size they lack with the nearest one they have.
void EmulatedVideoDevice::Nearest(const EmulatedFormat& format, uint32_t& width, uint32_t& height) const {
  // A size the format has, or a format with no sizes, is left as it is. Otherwise each stepwise
  // entry offers the request clamped into its range and each discrete entry offers its own size,
  // and the smallest squared distance wins, the first one on ties. Asking 700x500 from 640x480 and
  // 1280x720 gives 640x480 (distance 3,600 + 400 = 4,000).
  if (HasSize(format, width, height) || format.sizes.empty()) return;
  uint64_t best = UINT64_MAX;
  uint32_t bestWidth = width, bestHeight = height;
  for (const EmulatedFrameSizes& sizes : format.sizes) {
    const uint32_t w = sizes.stepwise ? std::clamp(width, sizes.width, sizes.maxWidth) : sizes.width;
    const uint32_t h = sizes.stepwise ? std::clamp(height, sizes.height, sizes.maxHeight) : sizes.height;
    const int64_t dw = static_cast<int64_t>(w) - width, dh = static_cast<int64_t>(h) - height;
    const uint64_t distance = static_cast<uint64_t>(dw * dw + dh * dh);
    if (distance < best) best = distance, bestWidth = w, bestHeight = h;
  }
  width = bestWidth;
  height = bestHeight;
}

// Two bytes per pixel for YUYV, so 640 wide gives 1280; 0 for MJPEG.
uint32_t EmulatedVideoDevice::BytesPerLine() const { return fourcc_ == V4L2_PIX_FMT_YUYV ? width_ * 2 : 0; }

// Two bytes per pixel for every format, so MJPEG buffers are sized like YUYV: 640x480 gives
// 614,400 bytes. REQBUFS sizes its buffers from this.
uint32_t EmulatedVideoDevice::SizeImage() const { return width_ * height_ * 2; }

EmulatedControl* EmulatedVideoDevice::FindControl(uint32_t id) {
  for (EmulatedControl& control : controls_)
    if (control.id == id) return &control;
  return nullptr;
}

// Decodes the offset that QUERYBUF gave: offset 8192 is buffer 2. Null once unplugged, for an
// unknown index, or when more bytes are asked for than the buffer holds.
void* EmulatedVideoDevice::Map(size_t length, int64_t offset) {
  std::lock_guard<std::mutex> lock(mutex_);
  const size_t index = static_cast<size_t>(offset) / kOffsetUnit;
  if (gone_ || index >= buffers_.size() || buffers_[index].memory->size() < length) return nullptr;
  return buffers_[index].memory->data();
}

void EmulatedVideoDevice::Release(PortId port) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A port that owns no buffers leaves the streaming state alone.
  if (owner_ != port) return;
  streaming_ = false;
  ArmTimer(false);
  FreeBuffers();
}

// Under mutex_.
void EmulatedVideoDevice::FreeBuffers() {
  // Dropping the buffers also drops ownership, so any port may request buffers next. A dequeue
  // still drawing keeps its memory through its own shared pointer.
  buffers_.clear();
  owner_ = nullptr;
}

// The checks run in this order: gone gives -ENODEV, a foreign owner gives -EBUSY, not streaming
// gives -EINVAL, and no queued buffer or a silent device gives -EAGAIN.
int EmulatedVideoDevice::Dequeue(PortId port, void* argument) {
  auto* buffer = static_cast<v4l2_buffer*>(argument);
  std::unique_lock<std::mutex> lock(mutex_);
  if (gone_) return -ENODEV;
  if (owner_ && owner_ != port) return -EBUSY;
  if (!streaming_) return -EINVAL;
  const auto queued = std::find_if(buffers_.begin(), buffers_.end(), [](const Buffer& b) { return b.queued; });
  if (queued == buffers_.end() || setup_.silent) return -EAGAIN;
  if (setup_.paced) {
    uint64_t expirations = 0;
    // One read takes every expiration so far but yields a single frame, so frames missed while the
    // reader was slow are not made up; with no expiration yet, the buffer stays queued.
    if (::read(timerFd_, &expirations, sizeof expirations) != sizeof expirations) return -EAGAIN;
  }
  queued->queued = false;
  // The sequence counts delivered frames from the last STREAMON, and the time is in ms since then.
  FrameRequest request{fourcc_, width_, height_, BytesPerLine(), sequence_++, NowMs() - streamStartMs_};
  // The frame is drawn without the lock, so controls answer meanwhile; the
  // memory stays while it is drawn into, even if the buffers are freed.
  const std::shared_ptr<std::vector<uint8_t>> memory = queued->memory;
  const size_t capacity = memory->size();
  // The index is taken before unlocking, because buffers_ may be cleared while the frame is drawn.
  const auto index = static_cast<uint32_t>(queued - buffers_.begin());
  lock.unlock();
  // The producer's byte count is clamped to the buffer; without a producer the frame has 0 bytes.
  const size_t used = std::min(producer_ ? producer_(request, memory->data(), capacity) : 0, capacity);
  buffer->index = index;
  buffer->bytesused = static_cast<uint32_t>(used);
  buffer->length = static_cast<uint32_t>(capacity);
  buffer->sequence = static_cast<uint32_t>(request.sequence);
  buffer->flags = V4L2_BUF_FLAG_MAPPED | V4L2_BUF_FLAG_DONE;
  return 0;
}

int EmulatedVideoDevice::Ioctl(PortId port, unsigned long request, void* argument) {
  // DQBUF manages the lock itself because it releases the lock while drawing; every other request
  // holds the lock throughout.
  if (request == VIDIOC_DQBUF) return Dequeue(port, argument);
  std::lock_guard<std::mutex> lock(mutex_);
  if (gone_) return -ENODEV;
  // Only the owner of the streaming buffers may change them or stream.
  const bool streamingRequest = request == VIDIOC_REQBUFS || request == VIDIOC_QBUF ||
                                request == VIDIOC_STREAMON || request == VIDIOC_STREAMOFF;
  // Format, control and query requests are answered for any port, owner or not.
  if (streamingRequest && owner_ && owner_ != port) return -EBUSY;
  switch (request) {
    case VIDIOC_QUERYCAP: {
      auto* caps = static_cast<v4l2_capability*>(argument);
      *caps = {};
      CopyText(caps->driver, sizeof caps->driver, "tq-emulated");
      CopyText(caps->card, sizeof caps->card, setup_.card);
      caps->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
      // V4L2_CAP_DEVICE_CAPS marks device_caps as filled in.
      caps->capabilities = caps->device_caps | V4L2_CAP_DEVICE_CAPS;
      return 0;
    }
    case VIDIOC_ENUM_FMT: {
      auto* description = static_cast<v4l2_fmtdesc*>(argument);
      if (description->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || description->index >= setup_.formats.size())
        return -EINVAL;
      description->pixelformat = setup_.formats[description->index].fourcc;
      description->flags = description->pixelformat == V4L2_PIX_FMT_MJPEG ? V4L2_FMT_FLAG_COMPRESSED : 0;
      return 0;
    }
    // An unknown pixel format or an index past the end gives -EINVAL, which ends an enumeration.
    case VIDIOC_ENUM_FRAMESIZES: {
      auto* size = static_cast<v4l2_frmsizeenum*>(argument);
      const EmulatedFormat* format = FindFormat(size->pixel_format);
      if (!format || size->index >= format->sizes.size()) return -EINVAL;
      const EmulatedFrameSizes& sizes = format->sizes[size->index];
      if (sizes.stepwise) {
        size->type = V4L2_FRMSIZE_TYPE_STEPWISE;
        size->stepwise = {sizes.width, sizes.maxWidth, sizes.stepWidth, sizes.height, sizes.maxHeight,
                          sizes.stepHeight};
      } else {
        size->type = V4L2_FRMSIZE_TYPE_DISCRETE;
        size->discrete = {sizes.width, sizes.height};
      }
      return 0;
    }
    case VIDIOC_ENUM_FRAMEINTERVALS: {
      auto* interval = static_cast<v4l2_frmivalenum*>(argument);
      const EmulatedFormat* format = FindFormat(interval->pixel_format);
      // Every size of a format offers the same rate list, each as 1/rate s, so 30 becomes 1/30;
      // the size must be one HasSize accepts.
      if (!format || !HasSize(*format, interval->width, interval->height) || interval->index >= format->rates.size())
        return -EINVAL;
      interval->type = V4L2_FRMIVAL_TYPE_DISCRETE;
      interval->discrete = {1, format->rates[interval->index]};
      return 0;
    }
    case VIDIOC_G_FMT:
    case VIDIOC_TRY_FMT:
    case VIDIOC_S_FMT: {
      auto* format = static_cast<v4l2_format*>(argument);
      if (format->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return -EINVAL;
      v4l2_pix_format& pix = format->fmt.pix;
      // TRY_FMT and S_FMT both resolve the request; only S_FMT stores it. An unknown fourcc falls
      // back to the first format.
      if (request != VIDIOC_G_FMT) {
        const EmulatedFormat* wanted = FindFormat(pix.pixelformat);
        if (!wanted && setup_.formats.empty()) return -EINVAL;
        if (!wanted) wanted = &setup_.formats.front();
        uint32_t width = pix.width, height = pix.height;
        Nearest(*wanted, width, height);
        if (request == VIDIOC_S_FMT) {
          // Refused while any buffers exist, even when not streaming.
          if (!buffers_.empty()) return -EBUSY;
          fourcc_ = wanted->fourcc;
          width_ = width;
          height_ = height;
          // The rate is kept if the new format lists it, else it becomes the first listed rate; an
          // empty list keeps the old rate.
          if (std::find(wanted->rates.begin(), wanted->rates.end(), rate_) == wanted->rates.end() &&
              !wanted->rates.empty())
            rate_ = wanted->rates.front();
        }
        pix.pixelformat = wanted->fourcc;
        pix.width = width;
        pix.height = height;
        pix.bytesperline = wanted->fourcc == V4L2_PIX_FMT_YUYV ? width * 2 : 0;
        pix.sizeimage = width * height * 2;
        pix.field = V4L2_FIELD_NONE;
        return 0;
      }
      pix = {};
      pix.pixelformat = fourcc_;
      pix.width = width_;
      pix.height = height_;
      pix.bytesperline = BytesPerLine();
      pix.sizeimage = SizeImage();
      pix.field = V4L2_FIELD_NONE;
      return 0;
    }
    case VIDIOC_G_PARM:
    case VIDIOC_S_PARM: {
      auto* parm = static_cast<v4l2_streamparm*>(argument);
      if (parm->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return -EINVAL;
      // S_PARM is refused while streaming. The fps is denominator / numerator in whole numbers
      // (1/30 gives 30, 1001/30000 gives 29), and the nearest listed rate is taken, the first on
      // ties. A zero numerator leaves the rate as it is.
      if (request == VIDIOC_S_PARM) {
        if (streaming_) return -EBUSY;
        const v4l2_fract wanted = parm->parm.capture.timeperframe;
        const EmulatedFormat* format = FindFormat(fourcc_);
        if (wanted.numerator != 0 && format && !format->rates.empty()) {
          const uint32_t asked = wanted.denominator / wanted.numerator;
          rate_ = *std::min_element(format->rates.begin(), format->rates.end(), [&](uint32_t a, uint32_t b) {
            return std::abs(static_cast<int64_t>(a) - asked) < std::abs(static_cast<int64_t>(b) - asked);
          });
        }
      }
      parm->parm.capture = {};
      parm->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
      // The reply is 1/rate with TIMEPERFRAME set, for G_PARM and S_PARM alike.
      parm->parm.capture.timeperframe = {1, rate_};
      return 0;
    }
    case VIDIOC_REQBUFS: {
      auto* requestBuffers = static_cast<v4l2_requestbuffers*>(argument);
      // Only MMAP is taken and never while streaming. Old buffers are freed first, so a count of 0
      // releases everything and leaves no owner. Each new buffer is zero-filled at SizeImage()
      // bytes, and the granted count is written back.
      if (requestBuffers->memory != V4L2_MEMORY_MMAP) return -EINVAL;
      if (streaming_) return -EBUSY;
      FreeBuffers();
      buffers_.resize(std::min(requestBuffers->count, kMaxBuffers));
      for (Buffer& buffer : buffers_) buffer.memory = std::make_shared<std::vector<uint8_t>>(SizeImage(), 0);
      if (!buffers_.empty()) owner_ = port;
      requestBuffers->count = static_cast<uint32_t>(buffers_.size());
      return 0;
    }
    case VIDIOC_QUERYBUF:
    case VIDIOC_QBUF: {
      auto* buffer = static_cast<v4l2_buffer*>(argument);
      if (buffer->index >= buffers_.size()) return -EINVAL;
      if (request == VIDIOC_QBUF) {
        buffers_[buffer->index].queued = true;
        return 0;
      }
      buffer->length = static_cast<uint32_t>(buffers_[buffer->index].memory->size());
      // Map decodes this offset back into the index.
      buffer->m.offset = buffer->index * kOffsetUnit;
      return 0;
    }
    case VIDIOC_STREAMON:
      // STREAMON needs buffers. Repeating it while streaming keeps the sequence and the timer as
      // they are.
      if (buffers_.empty()) return -EINVAL;
      if (!streaming_) {
        streaming_ = true;
        sequence_ = 0;
        streamStartMs_ = NowMs();
        ArmTimer(true);
      }
      return 0;
    case VIDIOC_STREAMOFF:
      // Like the kernel, STREAMOFF takes every buffer back, so they must be queued again before
      // STREAMON. It succeeds even without buffers.
      streaming_ = false;
      for (Buffer& buffer : buffers_) buffer.queued = false;
      ArmTimer(false);
      return 0;
    case VIDIOC_QUERYCTRL: {
      auto* query = static_cast<v4l2_queryctrl*>(argument);
      const EmulatedControl* control = FindControl(query->id);
      if (!control) return -EINVAL;
      *query = {};
      query->id = control->id;
      // Every emulated control is reported as an integer; other fields stay zeroed.
      query->type = V4L2_CTRL_TYPE_INTEGER;
      query->minimum = control->minimum;
      query->maximum = control->maximum;
      query->step = control->step;
      query->default_value = control->defaultValue;
      return 0;
    }
    case VIDIOC_G_CTRL:
    case VIDIOC_S_CTRL: {
      auto* value = static_cast<v4l2_control*>(argument);
      EmulatedControl* control = FindControl(value->id);
      if (!control) return -EINVAL;
      if (request == VIDIOC_G_CTRL) {
        value->value = control->value;
        return 0;
      }
      // The range check comes before the automatic-mode check, so an out-of-range value gives
      // -ERANGE even while automatic mode is on.
      if (value->value < control->minimum || value->value > control->maximum) return -ERANGE;
      // A manual value gives -EBUSY while its paired automatic control exists and is on; a device
      // without the automatic control accepts it. Setting the automatic control itself is never
      // checked.
      for (const AutoPair& pair : kAutoPairs) {
        const EmulatedControl* automatic = pair.manual == value->id ? FindControl(pair.automatic) : nullptr;
        if (automatic && (pair.exposureMenu ? automatic->value != V4L2_EXPOSURE_MANUAL : automatic->value != 0))
          return -EBUSY;
      }
      control->value = value->value;
      return 0;
    }
    default:
      // Unknown requests give -ENOTTY, as the kernel does for unsupported ioctls.
      return -ENOTTY;
  }
}

// The table is shared with the opener lambda, so the lambda keeps working wherever it is copied.
// An unknown or unplugged node gives null, so OpenVideoPort goes on to the next opener or to the
// machine; under a duplicate name, the first device added wins.
EmulatedDeviceOpener::EmulatedDeviceOpener()
    : table_(std::make_shared<Table>()),
      opener_([table = table_](const std::string& node) -> std::unique_ptr<VideoPort> {
        std::lock_guard<std::mutex> lock(table->mutex);
        for (const auto& [name, device] : table->devices)
          if (name == node) return device->Open();
        return nullptr;
      }) {}

void EmulatedDeviceOpener::Add(const std::string& node, std::shared_ptr<EmulatedVideoDevice> device) {
  std::lock_guard<std::mutex> lock(table_->mutex);
  // A second device under the same name is appended, not replaced, so lookups still find the
  // first.
  table_->devices.emplace_back(node, std::move(device));
}

}  // namespace tq::capture
