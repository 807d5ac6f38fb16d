// A video device node of the machine.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "capture/v4l2/VideoPort.h"

namespace tq::capture {
namespace {

class SystemVideoPort : public VideoPort {
 public:
  explicit SystemVideoPort(int fd) : fd_(fd) {}
  // The port owns the descriptor and closes it once, when the port is destroyed.
  ~SystemVideoPort() override { ::close(fd_); }

  int Ioctl(unsigned long request, void* argument) override {
    // Retried while a signal interrupts the call; other failures return the negated errno, which
    // callers compare with values such as -EINVAL or -ENOTTY.
    for (;;) {
      if (::ioctl(fd_, request, argument) == 0) return 0;
      if (errno != EINTR) return -errno;
    }
  }

  void* Map(size_t length, int64_t offset) override {
    void* address = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, static_cast<off_t>(offset));
    // MAP_FAILED is turned into null, so callers test a single value.
    return address == MAP_FAILED ? nullptr : address;
  }

  void Unmap(void* address, size_t length) override { ::munmap(address, length); }

  int PollFd() const override { return fd_; }

 private:
  const int fd_;
};

}  // namespace

std::unique_ptr<VideoPort> OpenSystemVideoPort(const std::string& node) {
  // Only character devices: a name from outside must not open a file or a fifo.
  const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  // The type is checked on the opened descriptor itself, so the node cannot be swapped between the
  // check and its use.
  if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<SystemVideoPort>(fd);
}

}  // namespace tq::capture
