#include "capture/v4l2/V4l2Stream.h"

#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

namespace tq::capture {
namespace {

// Enough for the thread to hand one buffer to the sink while the device
// fills the others.
constexpr uint32_t kBufferCount = 4;
// Drivers may hand out more than asked for; more than this is not believed.
constexpr uint32_t kMaxBufferCount = 32;

v4l2_buffer MmapBuffer(uint32_t index = 0) {
  v4l2_buffer buffer{};
  buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  buffer.memory = V4L2_MEMORY_MMAP;
  buffer.index = index;
  return buffer;
}

int StreamSwitch(VideoPort& port, unsigned long request) {
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  return port.Ioctl(request, &type);
}

}  // namespace

V4l2Stream::V4l2Stream(VideoPort& port, std::unique_ptr<StillButton> button, Sink sink)
    : port_(port), button_(std::move(button)), sink_(std::move(sink)),
      wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

TqResult V4l2Stream::Start(VideoPort& port, std::unique_ptr<StillButton> button, Sink sink, int firstFrameMs,
                           std::unique_ptr<V4l2Stream>& out) {
  std::unique_ptr<V4l2Stream> stream(new V4l2Stream(port, std::move(button), std::move(sink)));
  if (stream->wakeFd_ < 0) return TQ_E_NO_MEMORY;
  if (TqResult r = stream->MapBuffers()) return r;
  if (!stream->QueueAll() || StreamSwitch(port, VIDIOC_STREAMON) != 0) return TQ_E_DEVICE;
  stream->started_ = true;
  stream->thread_ = std::thread([raw = stream.get()] { raw->Run(); });
  // A device that opens but delivers nothing is not a working stream.
  std::unique_lock<std::mutex> lock(stream->mutex_);
  const bool delivered = stream->changed_.wait_for(lock, std::chrono::milliseconds(firstFrameMs),
                                                   [&] { return stream->framesTaken_ > 0 || stream->ended_; });
  const bool working = delivered && stream->framesTaken_ > 0;
  lock.unlock();
  if (!working) return TQ_E_DEVICE;  // the destructor stops what was started
  out = std::move(stream);
  return TQ_OK;
}

V4l2Stream::~V4l2Stream() {
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      request_ = Request::kStop;
    }
    const uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
    thread_.join();
  }
  // Only a stream this object started is stopped: the device may be
  // streaming for someone else.
  if (started_) StreamSwitch(port_, VIDIOC_STREAMOFF);
  UnmapBuffers();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

TqResult V4l2Stream::MapBuffers() {
  v4l2_requestbuffers request{};
  request.count = kBufferCount;
  request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  request.memory = V4L2_MEMORY_MMAP;
  if (port_.Ioctl(VIDIOC_REQBUFS, &request) != 0) return TQ_E_DEVICE;
  requested_ = request.count > 0;
  if (!requested_) return TQ_E_DEVICE;
  for (uint32_t index = 0; index < std::min(request.count, kMaxBufferCount); ++index) {
    v4l2_buffer buffer = MmapBuffer(index);
    if (port_.Ioctl(VIDIOC_QUERYBUF, &buffer) != 0 || buffer.length == 0) return TQ_E_DEVICE;
    void* address = port_.Map(buffer.length, buffer.m.offset);
    if (!address) return TQ_E_DEVICE;
    buffers_.push_back({address, buffer.length});
  }
  return TQ_OK;
}

bool V4l2Stream::QueueAll() {
  for (uint32_t index = 0; index < buffers_.size(); ++index) {
    v4l2_buffer buffer = MmapBuffer(index);
    if (port_.Ioctl(VIDIOC_QBUF, &buffer) != 0) return false;
  }
  return true;
}

void V4l2Stream::UnmapBuffers() {
  for (const Buffer& buffer : buffers_) port_.Unmap(buffer.address, buffer.length);
  buffers_.clear();
  // Buffers this stream asked for are given back, also when mapping them
  // failed; a refused request owns nothing to give back.
  if (std::exchange(requested_, false)) {
    v4l2_requestbuffers release{};
    release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    release.memory = V4L2_MEMORY_MMAP;
    port_.Ioctl(VIDIOC_REQBUFS, &release);
  }
}

TqResult V4l2Stream::Ask(Request request) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (ended_) return TQ_E_DEVICE;
  request_ = request;
  answered_ = false;
  const uint64_t one = 1;
  (void)!::write(wakeFd_, &one, sizeof one);
  changed_.wait(lock, [&] { return answered_ || ended_; });
  return answered_ ? answer_ : TQ_E_DEVICE;
}

TqResult V4l2Stream::Pause() { return Ask(Request::kPause); }
TqResult V4l2Stream::Resume() { return Ask(Request::kResume); }

bool V4l2Stream::Ended() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ended_;
}

bool V4l2Stream::HandleRequest() {
  uint64_t count = 0;
  (void)!::read(wakeFd_, &count, sizeof count);
  std::unique_lock<std::mutex> lock(mutex_);
  const Request request = std::exchange(request_, Request::kNone);
  if (request == Request::kStop) return false;
  if (request == Request::kNone) return true;
  lock.unlock();
  TqResult answer = TQ_OK;
  if (request == Request::kPause && !paused_) {
    // Stopping the device gives every buffer back; resuming queues them again.
    if (StreamSwitch(port_, VIDIOC_STREAMOFF) == 0)
      paused_ = true;
    else
      answer = TQ_E_DEVICE;
  } else if (request == Request::kResume && paused_) {
    if (QueueAll() && StreamSwitch(port_, VIDIOC_STREAMON) == 0)
      paused_ = false;
    else
      answer = TQ_E_DEVICE;
  }
  lock.lock();
  answer_ = answer;
  answered_ = true;
  changed_.notify_all();
  return true;
}

bool V4l2Stream::TakeFrame() {
  v4l2_buffer buffer = MmapBuffer();
  const int error = port_.Ioctl(VIDIOC_DQBUF, &buffer);
  if (error == -EAGAIN) return true;
  if (error != 0 || buffer.index >= buffers_.size()) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (framesTaken_++ == 0) changed_.notify_all();
  }
  const Buffer& mapped = buffers_[buffer.index];
  // A buffer the device marked as damaged, or one claiming more bytes than it
  // has, is given back without a look.
  if (!(buffer.flags & V4L2_BUF_FLAG_ERROR) && buffer.bytesused > 0 && buffer.bytesused <= mapped.length) {
    RawFrame frame;
    frame.data = static_cast<const uint8_t*>(mapped.address);
    frame.bytesUsed = buffer.bytesused;
    frame.sequence = buffer.sequence;
    frame.still = stillPending_;
    if (sink_(frame)) stillPending_ = false;
  }
  v4l2_buffer again = MmapBuffer(buffer.index);
  return port_.Ioctl(VIDIOC_QBUF, &again) == 0;
}

void V4l2Stream::Run() {
  for (;;) {
    pollfd fds[3] = {{wakeFd_, POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}};
    nfds_t count = 1;
    if (button_) fds[count++] = {button_->Fd(), POLLIN, 0};
    const nfds_t device = count;
    // A paused device is not polled: with nothing queued it would report an
    // error at once, again and again.
    if (!paused_) fds[count++] = {port_.PollFd(), POLLIN, 0};
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if ((fds[0].revents & POLLIN) && !HandleRequest()) break;
    if (button_ && (fds[1].revents & POLLIN) && button_->TakePresses() > 0) stillPending_ = true;
    if (device < count && !paused_) {
      const short events = fds[device].revents;
      if (events & POLLIN) {
        if (!TakeFrame()) break;
      } else if (events & (POLLERR | POLLHUP | POLLNVAL)) {
        break;  // the device has gone
      }
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  ended_ = true;
  changed_.notify_all();
}

}  // namespace tq::capture
