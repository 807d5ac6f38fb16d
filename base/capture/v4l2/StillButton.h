#pragma once
// The snapshot button of a camera. USB cameras report it as a key of an
// input device of their own (KEY_CAMERA through evdev), beside the video
// node; emulated cameras press it through an eventfd.
#include <memory>
#include <string>

namespace tq::capture {

class StillButton {
 public:
  virtual ~StillButton() = default;
  // Readable when presses may be waiting.
  virtual int Fd() const = 0;
  // Reads what is waiting; the number of presses (key down) among it.
  virtual int TakePresses() = 0;
};

// The button of the camera in USB port `usbPort` ("1-2.3"): the first input
// event node on that USB device that has KEY_CAMERA. Null when the camera
// has none (or it cannot be opened).
std::unique_ptr<StillButton> OpenUsbStillButton(const std::string& usbPort);

// A button pressed by calling Press (emulated cameras, tests).
class EventStillButton : public StillButton {
 public:
  EventStillButton();
  ~EventStillButton() override;
  int Fd() const override { return fd_; }
  int TakePresses() override;
  // Any thread.
  void Press();
  // A second handle on the same button (for the stream to own).
  std::unique_ptr<StillButton> Share() const;

 private:
  explicit EventStillButton(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace tq::capture
