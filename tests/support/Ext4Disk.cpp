#include "support/Ext4Disk.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "support/TestProgram.h"

namespace tqtest {
namespace {

std::string Reason(const std::string& step) { return step + ": " + std::strerror(errno); }

// Makes an ext4 file system of `bytes` in a new image file; "" or why not.
std::string MakeImage(const std::string& image, std::size_t bytes) {
  const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return Reason("image");
  const bool sized = ::ftruncate(fd, static_cast<off_t>(bytes)) == 0;
  const std::string sizeError = sized ? "" : Reason("image size");
  ::close(fd);
  if (!sized) return sizeError;
  TestProgram mkfs({"mkfs.ext4", "-q", image});
  if (!mkfs.Started()) return "mkfs.ext4 could not be run";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!mkfs.Ended()) {
    if (std::chrono::steady_clock::now() > deadline) return "mkfs.ext4 did not end";
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!WIFEXITED(mkfs.Status()) || WEXITSTATUS(mkfs.Status()) != 0) return "mkfs.ext4 failed";
  return "";
}

// Binds a free loop device to the image, to be cleared on its last close:
// once the caller has mounted it and closed the descriptor, the mount holds
// it, so the device goes with the mount, also when a test fails. The open
// device, or -1 with `why` set.
int BindLoopDevice(const std::string& image, std::string* device, std::string* why) {
  const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  if (control < 0) {
    *why = Reason("/dev/loop-control");
    return -1;
  }
  const int file = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
  if (file < 0) *why = Reason("image");
  int bound = -1;
  // A free device can be taken by another process before it is bound here
  // (EBUSY): then ask for the next free one.
  constexpr int kAttempts = 16;
  for (int attempt = 1; file >= 0 && bound < 0 && attempt <= kAttempts; ++attempt) {
    const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
    if (number < 0) {
      *why = Reason("LOOP_CTL_GET_FREE");
      break;
    }
    *device = "/dev/loop" + std::to_string(number);
    const int loop = ::open(device->c_str(), O_RDWR | O_CLOEXEC);
    if (loop < 0) {
      *why = Reason(*device);
      break;
    }
    loop_config config{};
    config.fd = static_cast<__u32>(file);
    config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
    if (::ioctl(loop, LOOP_CONFIGURE, &config) == 0) {
      bound = loop;
    } else {
      const bool taken = errno == EBUSY;
      *why = Reason("LOOP_CONFIGURE");
      ::close(loop);
      if (!taken) break;
    }
  }
  if (file >= 0) ::close(file);
  ::close(control);
  return bound;
}

}  // namespace

Ext4Disk::Ext4Disk(std::size_t bytes) : TestMount("ext4-disk") {
  if (!folderMade()) return;
  image_ = path() + ".img";
  std::string why = MakeImage(image_, bytes);
  std::string device;
  const int loop = why.empty() ? BindLoopDevice(image_, &device, &why) : -1;
  if (loop < 0) {
    Refuse(why);
    return;
  }
  Mount(device.c_str(), "ext4", MS_NOSUID | MS_NODEV, nullptr, "mount");
  ::close(loop);
}

Ext4Disk::~Ext4Disk() {
  if (!image_.empty()) ::unlink(image_.c_str());
}

}  // namespace tqtest
