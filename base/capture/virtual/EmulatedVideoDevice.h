#pragma once
// A video capture device in memory that answers the V4L2 requests the
// camera engine makes (capabilities, formats, frame sizes and intervals,
// format and rate, mmap buffers, streaming, controls), with frames from a
// producer. The virtual document camera is one; tests script others
// (formats, controls, frames cut short, unplugging) to drive the engine
// without hardware.
//
// The device is shared: ports opened on it (Open) and the code that drives
// it (Unplug, the button) may live on different threads. Frames are made
// when the engine dequeues a buffer, on the engine's thread, by the
// producer, straight into the mapped buffer.
//
// As with a V4L2 driver, the port whose REQBUFS made the streaming buffers
// owns them until it frees them (REQBUFS with count 0) or closes: the other
// ports get EBUSY for REQBUFS, QBUF, DQBUF, STREAMON and STREAMOFF, and
// nobody may change the format while buffers exist. Everything else
// (formats, controls, QUERYBUF) answers every port.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "capture/v4l2/StillButton.h"
#include "capture/v4l2/VideoPort.h"

namespace tq::capture {

struct EmulatedFrameSizes {
  // Discrete: width x height. Stepwise: minimum, maximum and step of both.
  bool stepwise = false;
  uint32_t width = 0, height = 0;
  uint32_t maxWidth = 0, maxHeight = 0;
  uint32_t stepWidth = 0, stepHeight = 0;
};

struct EmulatedFormat {
  uint32_t fourcc = 0;
  std::vector<EmulatedFrameSizes> sizes;
  std::vector<uint32_t> rates;  // frames per second offered at every size
};

struct EmulatedControl {
  uint32_t id = 0;
  int32_t minimum = 0, maximum = 0, step = 1, defaultValue = 0;
  int32_t value = 0;
};

// What a producer is asked for: one frame of the current format.
struct FrameRequest {
  uint32_t fourcc = 0;
  uint32_t width = 0, height = 0;
  uint32_t bytesPerLine = 0;
  uint64_t sequence = 0;     // frames made since streaming started
  int64_t streamTimeMs = 0;  // time since streaming started
};
// Writes the frame into `buffer` (room for `capacity` bytes) and returns the
// bytes used; more than `capacity` counts as `capacity`.
using FrameProducer = std::function<size_t(const FrameRequest& request, uint8_t* buffer, size_t capacity)>;

struct EmulatedDeviceSetup {
  std::string card = "Emulated camera";
  std::vector<EmulatedFormat> formats;
  std::vector<EmulatedControl> controls;
  // True: frames come at the current rate. False: as fast as they are taken.
  bool paced = false;
  // No frame ever comes (a device that opens but does not stream).
  bool silent = false;
};

class EmulatedVideoDevice : public std::enable_shared_from_this<EmulatedVideoDevice> {
 public:
  EmulatedVideoDevice(EmulatedDeviceSetup setup, FrameProducer producer);
  ~EmulatedVideoDevice();

  // A new port on the device; null once it has been unplugged.
  std::unique_ptr<VideoPort> Open();
  // The device goes: every request fails with ENODEV from now on and a
  // waiting stream wakes up to find it gone.
  void Unplug();
  // Presses the camera's snapshot button.
  void PressButton() { button_.Press(); }

  // What the device was last set to (for tests).
  uint32_t CurrentFourcc() const;
  uint32_t CurrentWidth() const;
  uint32_t CurrentHeight() const;
  uint32_t CurrentRate() const;
  int32_t ControlValue(uint32_t id) const;
  bool Streaming() const;

 private:
  friend class EmulatedVideoPort;
  struct Buffer {
    // Shared with a dequeue that draws into it without the lock.
    std::shared_ptr<std::vector<uint8_t>> memory;
    bool queued = false;
  };
  using PortId = const void*;

  int Ioctl(PortId port, unsigned long request, void* argument);
  // The port closes: buffers it owns are stopped and freed.
  void Release(PortId port);
  void FreeBuffers();
  void* Map(size_t length, int64_t offset);
  int PollFd() const { return timerFd_; }
  void ArmTimer(bool on);
  const EmulatedFormat* FindFormat(uint32_t fourcc) const;
  bool HasSize(const EmulatedFormat& format, uint32_t width, uint32_t height) const;
  void Nearest(const EmulatedFormat& format, uint32_t& width, uint32_t& height) const;
  uint32_t BytesPerLine() const;
  uint32_t SizeImage() const;
  EmulatedControl* FindControl(uint32_t id);
  int Dequeue(PortId port, void* argument);

  const EmulatedDeviceSetup setup_;
  const FrameProducer producer_;
  EventStillButton button_;
  const int timerFd_;

  mutable std::mutex mutex_;
  bool gone_ = false;
  uint32_t fourcc_ = 0, width_ = 0, height_ = 0, rate_ = 0;
  std::vector<EmulatedControl> controls_;
  std::vector<Buffer> buffers_;
  PortId owner_ = nullptr;  // the port that made the buffers
  bool streaming_ = false;
  uint64_t sequence_ = 0;
  int64_t streamStartMs_ = 0;
};

// Opens emulated devices by node name while it lives (test seam).
class EmulatedDeviceOpener {
 public:
  EmulatedDeviceOpener();
  void Add(const std::string& node, std::shared_ptr<EmulatedVideoDevice> device);

 private:
  struct Table {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::shared_ptr<EmulatedVideoDevice>>> devices;
  };
  std::shared_ptr<Table> table_;
  ScopedVideoPortOpener opener_;
};

}  // namespace tq::capture
