#pragma once
// The seam between the datagram transport and the device it talks to: an
// open descriptor that carries one report per read or write. On a machine it
// is a hidraw node; tests hand the transport one end of a socket pair and
// play the device's firmware on the other.
#include <cstdint>
#include <functional>

namespace tq {

struct HidPort {
  int fd = -1;            // owned by whoever receives the port
  bool numbered = false;  // reads start with the report id byte
};

// The first HID device (in enumeration order) whose ids are one of the pairs
// (vendorIds[i], productIds[i]) and whose input and output reports are both
// 1025 bytes long, opened for exclusive reading and writing; fd -1 when there
// is none.
HidPort FindHidDatagramDevice(const uint16_t vendorIds[2], const uint16_t productIds[2]);

// Tests: while one lives, FindHidDatagramDevice asks `finder` instead of the
// machine.
class ScopedHidPortFinder {
 public:
  using Finder = std::function<HidPort(const uint16_t vendorIds[2], const uint16_t productIds[2])>;
  explicit ScopedHidPortFinder(Finder finder);
  ~ScopedHidPortFinder();
  ScopedHidPortFinder(const ScopedHidPortFinder&) = delete;
  ScopedHidPortFinder& operator=(const ScopedHidPortFinder&) = delete;

 private:
  Finder previous_;
};

}  // namespace tq
