#pragma once
// HID devices through hidraw: what a device's report descriptor says about
// its report sizes, and its USB ids. Report lengths are counted as the
// host's HID layer counts them: the report's data plus one leading report id
// byte, also for devices that number no reports (whose reads through hidraw
// then come without that byte, and whose writes carry a 0 in its place).
#include <cstdint>
#include <span>

namespace platform {

struct HidReportLengths {
  int input = 0;    // longest input report + 1, 0 when there is none
  int output = 0;   // longest output report + 1, 0 when there is none
  bool numbered = false;  // the descriptor gives report ids
};

// Walks a report descriptor (short and long items, push and pop of the
// global state). Malformed or cut descriptors give what was read up to the
// fault.
HidReportLengths ReportLengthsFromDescriptor(std::span<const uint8_t> descriptor);

struct HidRawInfo {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  HidReportLengths lengths;
};

// Asks an open hidraw node for its ids and report descriptor.
bool ReadHidRawInfo(int fd, HidRawInfo* info);

}  // namespace platform
