#pragma once
// The seam under the V4L2 engine: one opened video device node, reached only
// through ioctl, mmap and a file descriptor to poll. The machine's nodes are
// opened by SystemVideoPorts; the virtual document camera and the test
// devices answer the same requests in memory (virtual/EmulatedVideoDevice.h).
//
// A port is used by one camera. The streaming thread calls Ioctl (DQBUF,
// QBUF) and polls PollFd while other threads call Ioctl for controls: a
// port's functions must be safe to call from two threads at once, as the
// kernel's are.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "capture/v4l2/StillButton.h"

namespace tq::capture {

class VideoPort {
 public:
  virtual ~VideoPort() = default;
  // The device's ioctl: 0 on success, else -errno (EINTR is retried inside).
  virtual int Ioctl(unsigned long request, void* argument) = 0;
  // Maps a buffer that QUERYBUF described; null on failure.
  virtual void* Map(size_t length, int64_t offset) = 0;
  virtual void Unmap(void* address, size_t length) = 0;
  // Readable (POLLIN) when a filled buffer can be dequeued; POLLERR or
  // POLLHUP once the device has gone.
  virtual int PollFd() const = 0;
  // The camera's snapshot button when the port knows it (emulated devices);
  // null: look for it among the machine's input devices.
  virtual std::unique_ptr<StillButton> CompanionButton() { return nullptr; }
};

// Opens a node ("/dev/video0", or a node name that an installed opener
// knows). Null when it cannot be opened.
std::unique_ptr<VideoPort> OpenVideoPort(const std::string& node);

// Test seam and virtual devices: nodes that an opener answers (a non-null
// port) never reach the machine. Openers are tried newest first.
using VideoPortOpener = std::function<std::unique_ptr<VideoPort>(const std::string& node)>;
class ScopedVideoPortOpener {
 public:
  explicit ScopedVideoPortOpener(VideoPortOpener opener);
  ~ScopedVideoPortOpener();
  ScopedVideoPortOpener(const ScopedVideoPortOpener&) = delete;
  ScopedVideoPortOpener& operator=(const ScopedVideoPortOpener&) = delete;

 private:
  uint64_t id_;
};

// The machine's node, opened non-blocking.
std::unique_ptr<VideoPort> OpenSystemVideoPort(const std::string& node);

}  // namespace tq::capture
