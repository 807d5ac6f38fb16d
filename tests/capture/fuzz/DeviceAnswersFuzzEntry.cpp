#include "DeviceAnswersFuzzEntry.h"

#include <linux/videodev2.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "capture/frames/FramePipeline.h"
#include "capture/v4l2/V4l2Device.h"
#include "capture/v4l2/V4l2Stream.h"

namespace capfuzz {
namespace {

constexpr size_t kMaxMapped = 1 << 20;

// Every answer is read from the data; once it runs out the device refuses
// everything, as one that has gone does.
class ScriptedPort : public tq::capture::VideoPort {
 public:
  ScriptedPort(const uint8_t* data, size_t size)
      : data_(data), size_(size), wake_(::eventfd(1, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~ScriptedPort() override { ::close(wake_); }

  int Ioctl(unsigned long request, void* argument) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (at_ >= size_) return -ENODEV;
    const uint8_t verdict = data_[at_++];
    if (verdict % 32 == 0) return -EINVAL;
    if (verdict % 32 == 1) return -EIO;
    if (verdict % 32 == 2 && request == VIDIOC_DQBUF) return -EAGAIN;
    // The request's size is in its number; the answer overwrites the lot.
    const size_t length = _IOC_SIZE(request);
    auto* bytes = static_cast<uint8_t*>(argument);
    for (size_t i = 0; i < length; ++i) bytes[i] = at_ < size_ ? data_[at_++] : 0;
    // Buffer counts, sizes and indices of plausible magnitude (some out of
    // range), so that streams start and frames reach the pipeline.
    if (request == VIDIOC_REQBUFS) {
      count_ = Byte() % 6;
      static_cast<v4l2_requestbuffers*>(argument)->count = count_;
    } else if (request == VIDIOC_QUERYBUF) {
      static_cast<v4l2_buffer*>(argument)->length = Byte() * 16u;
    } else if (request == VIDIOC_DQBUF) {
      auto* buffer = static_cast<v4l2_buffer*>(argument);
      buffer->index = Byte() % (count_ + 1);
      buffer->bytesused = Byte() * 16u;
    }
    return 0;
  }

  void* Map(size_t length, int64_t) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (length == 0 || length > kMaxMapped) return nullptr;
    auto& memory = mapped_[mapped_.size()];
    memory.assign(length, 0x80);
    return memory.data();
  }
  void Unmap(void*, size_t) override {}
  int PollFd() const override { return wake_; }

 private:
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

  std::mutex mutex_;
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  uint32_t count_ = 0;
  const int wake_;
  std::map<size_t, std::vector<uint8_t>> mapped_;
};

bool OneOf(TqResult result, std::initializer_list<TqResult> allowed) {
  for (TqResult code : allowed)
    if (result == code) return true;
  return false;
}

}  // namespace

bool DriveDevice(const uint8_t* data, size_t size) {
  // A third of the data for each phase, so that long lists do not use up
  // what the stream is to get.
  const size_t third = size / 3;
  ScriptedPort port(data, third);
  ScriptedPort controls(data + third, third);
  ScriptedPort streaming(data + 2 * third, size - 2 * third);
  bool ok = true;
  std::vector<CameraFormat> formats;
  ok &= OneOf(tq::capture::EnumerateDeviceFormats(port, formats), {TQ_OK, TQ_E_DEVICE});
  ok &= formats.size() <= TQ_CAMERA_FORMAT_MAX;
  tq::capture::CurrentFormat current;
  const TqResult read = tq::capture::ReadDeviceFormat(port, current);
  ok &= OneOf(read, {TQ_OK, TQ_E_DEVICE});
  ok &= OneOf(tq::capture::WriteDeviceFormat(port, {TQ_CAMERA_SUBTYPE_MJPG, 30, 640, 480}), {TQ_OK, TQ_E_DEVICE});
  for (int32_t property = 1; property <= 17; ++property) {
    CameraPropertyCap cap;
    CameraPropertyValue value;
    ok &= OneOf(tq::capture::GetDevicePropertyCap(controls, property, cap), {TQ_OK, TQ_E_DEVICE});
    ok &= OneOf(tq::capture::GetDeviceProperty(controls, property, value), {TQ_OK, TQ_E_DEVICE});
    ok &= OneOf(tq::capture::SetDeviceProperty(controls, property, {1, TQ_CAMERA_PROPERTY_MANUAL}),
                {TQ_OK, TQ_E_DEVICE});
  }
  // A stream of small frames whose buffers, lengths and contents the data
  // decides; the pipeline must drop what does not fit.
  tq::capture::CurrentFormat small;
  small.fourcc = (size % 2) ? V4L2_PIX_FMT_YUYV : V4L2_PIX_FMT_MJPEG;
  small.format = {tq::capture::SubtypeOfFourcc(small.fourcc), 30, 16, 8};
  tq::capture::FramePipeline pipeline;
  if (pipeline.Configure(small, 24, 12) != TQ_OK) return false;
  std::unique_ptr<tq::capture::V4l2Stream> stream;
  const TqResult started = tq::capture::V4l2Stream::Start(
      streaming, nullptr, [&](const tq::capture::RawFrame& frame) { return pipeline.Convert(frame.data, frame.bytesUsed) != nullptr; },
      50, stream);
  ok &= OneOf(started, {TQ_OK, TQ_E_DEVICE, TQ_E_NO_MEMORY});
  stream.reset();
  return ok;
}

}  // namespace capfuzz
