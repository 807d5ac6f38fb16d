/*
 * Finds and reads a camera's snapshot button: an evdev node on the camera's USB device that
 * reports KEY_CAMERA, read without blocking and counting key-down events, or an eventfd counter
 * that Press raises and TakePresses empties. Both expose their descriptor for polling and close it
 * when destroyed.
 */
#include "capture/v4l2/StillButton.h"

#include <fcntl.h>
#include <linux/input.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>

#include "platform/DeviceMonitor.h"

namespace tq::capture {
namespace {

bool HasCameraKey(int fd) {
  // One bit per key code, enough longs to reach KEY_MAX; zeroed so bits the ioctl does not fill
  // read as absent keys.
  unsigned long keys[KEY_MAX / (8 * sizeof(unsigned long)) + 1] = {};
  if (::ioctl(fd, EVIOCGBIT(EV_KEY, sizeof keys), keys) < 0) return false;
  constexpr size_t kBits = 8 * sizeof(unsigned long);
  // With 64-bit longs, KEY_CAMERA's bit sits in word KEY_CAMERA / 64 at position KEY_CAMERA % 64.
  return (keys[KEY_CAMERA / kBits] >> (KEY_CAMERA % kBits)) & 1;
}

class EvdevStillButton : public StillButton {
 public:
  explicit EvdevStillButton(int fd) : fd_(fd) {}
  ~EvdevStillButton() override { ::close(fd_); }
  int Fd() const override { return fd_; }

  int TakePresses() override {
    int presses = 0;
    input_event events[16];
    for (;;) {
      const ssize_t got = ::read(fd_, events, sizeof events);
      // The descriptor is non-blocking, so an empty queue makes read fail and ends the loop
      // instead of waiting.
      if (got <= 0) break;
      // Only value 1 counts: a release (0) or an auto-repeat (2) is not a new press.
      for (size_t i = 0; i < static_cast<size_t>(got) / sizeof(input_event); ++i)
        if (events[i].type == EV_KEY && events[i].code == KEY_CAMERA && events[i].value == 1) ++presses;
    }
    return presses;
  }

 private:
  const int fd_;
};

}  // namespace

std::unique_ptr<StillButton> OpenUsbStillButton(const std::string& usbPort) {
  if (usbPort.empty()) return nullptr;
  // Listed without a watch: this runs on whatever thread opens the stream.
  for (const platform::DeviceInfo& device : platform::CurrentDeviceSource()->Enumerate({"input"})) {
    // Only nodes named event* on the same USB port are tried; the first that has the camera key
    // wins.
    if (device.usbPort != usbPort || device.node.empty() || device.sysName.rfind("event", 0) != 0) continue;
    const int fd = ::open(device.node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (HasCameraKey(fd)) return std::make_unique<EvdevStillButton>(fd);
    ::close(fd);
  }
  return nullptr;
}

EventStillButton::EventStillButton() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

EventStillButton::~EventStillButton() {
  if (fd_ >= 0) ::close(fd_);
}

int EventStillButton::TakePresses() {
  uint64_t count = 0;
  // Reading an eventfd returns the whole count and resets it to zero; with nothing pressed the
  // non-blocking read fails and 0 is reported.
  if (::read(fd_, &count, sizeof count) != sizeof count) return 0;
  return static_cast<int>(count);
}

std::unique_ptr<StillButton> EventStillButton::Share() const {
  // The duplicate refers to the same eventfd counter, so a Press on this button is taken by the
  // shared handle's TakePresses.
  const int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return nullptr;
  return std::unique_ptr<StillButton>(new EventStillButton(copy));
}

void EventStillButton::Press() {
  const uint64_t one = 1;
  (void)!::write(fd_, &one, sizeof one);
}

}  // namespace tq::capture
