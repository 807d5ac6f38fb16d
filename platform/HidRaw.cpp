/*
 * Walks a HID report descriptor item by item and keeps the global state (report size, count and
 * id) on a bounded push and pop stack. For each report id it adds up the bits of every Input and
 * Output main item. The longest total of each kind then becomes a byte length that includes one id
 * byte. ReadHidRawInfo gets the ids and the descriptor from a hidraw node through ioctls and hands
 * the descriptor to that walk.
 */
#include "platform/HidRaw.h"

#include <linux/hidraw.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <map>
#include <vector>

namespace platform {
namespace {

enum ItemType { kMain = 0, kGlobal = 1 };
enum MainTag { kInput = 0x8, kOutput = 0x9 };
enum GlobalTag { kReportSize = 0x7, kReportId = 0x8, kReportCount = 0x9, kPush = 0xA, kPop = 0xB };

struct GlobalState {
  uint32_t reportSize = 0;
  uint32_t reportCount = 0;
  uint32_t reportId = 0;
};

// Bits of a report are bounded so that a hostile descriptor cannot overflow
// the sums (a real report is at most a few kilobytes).
constexpr uint64_t kBitLimit = uint64_t{1} << 24;

// Rounds the longest report up to whole bytes and adds the id byte; for example, 64 bits give
// (64+7)/8+1 = 9, and no reports give 0.
int Bytes(const std::map<uint32_t, uint64_t>& bits) {
  uint64_t most = 0;
  for (const auto& [id, count] : bits) most = std::max(most, count);
  return most == 0 ? 0 : static_cast<int>((most + 7) / 8 + 1);
}

}  // namespace

HidReportLengths ReportLengthsFromDescriptor(std::span<const uint8_t> descriptor) {
  HidReportLengths lengths;
  GlobalState state;
  std::vector<GlobalState> stack;
  std::map<uint32_t, uint64_t> inputBits, outputBits;
  size_t at = 0;
  while (at < descriptor.size()) {
    const uint8_t prefix = descriptor[at];
    // A long item's second byte is its data size, and the three-byte header plus that data is
    // skipped; a cut header ends the walk.
    if (prefix == 0xFE) {  // long item: size, tag, data
      if (at + 1 >= descriptor.size()) break;
      at += 3 + descriptor[at + 1];
      continue;
    }
    // A size code of 3 means four data bytes; for example, prefix 0x75 has size 1, type
    // (0x75>>2)&3 = 1 (global) and tag 7 (Report Size).
    const size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
    // An item whose data runs past the end stops the walk, keeping the totals so far.
    if (at + 1 + size > descriptor.size()) break;
    uint32_t value = 0;
    // The item's data is little-endian.
    for (size_t i = 0; i < size; ++i) value |= uint32_t{descriptor[at + 1 + i]} << (8 * i);
    const int type = (prefix >> 2) & 3, tag = prefix >> 4;
    if (type == kGlobal) {
      switch (tag) {
        case kReportSize: state.reportSize = value; break;
        case kReportCount: state.reportCount = value; break;
        case kReportId:
          state.reportId = value;
          // Any Report ID item marks the reports as numbered, even one with value 0.
          lengths.numbered = true;
          break;
        case kPush:
          // Pushes beyond 64 are dropped, so the stack stays bounded for any descriptor.
          if (stack.size() < 64) stack.push_back(state);
          break;
        case kPop:
          if (!stack.empty()) {
            state = stack.back();
            stack.pop_back();
          }
          break;
        default: break;
      }
    } else if (type == kMain && (tag == kInput || tag == kOutput)) {
      // Bits go to the current report id, and items before any Report ID count under id 0; the sum
      // saturates at kBitLimit.
      uint64_t& bits = (tag == kInput ? inputBits : outputBits)[state.reportId];
      bits = std::min(kBitLimit, bits + uint64_t{state.reportSize} * state.reportCount);
    }
    at += 1 + size;
  }
  lengths.input = Bytes(inputBits);
  lengths.output = Bytes(outputBits);
  return lengths;
}

bool ReadHidRawInfo(int fd, HidRawInfo* info) {
  hidraw_devinfo devinfo{};
  int size = 0;
  if (ioctl(fd, HIDIOCGRAWINFO, &devinfo) < 0 || ioctl(fd, HIDIOCGRDESCSIZE, &size) < 0) return false;
  hidraw_report_descriptor descriptor{};
  // Clamped so that a negative or oversized size cannot run past the descriptor buffer.
  descriptor.size = static_cast<uint32_t>(std::clamp(size, 0, HID_MAX_DESCRIPTOR_SIZE));
  if (ioctl(fd, HIDIOCGRDESC, &descriptor) < 0) return false;
  info->vendorId = static_cast<uint16_t>(devinfo.vendor);
  info->productId = static_cast<uint16_t>(devinfo.product);
  info->lengths = ReportLengthsFromDescriptor({descriptor.value, descriptor.size});
  return true;
}

}  // namespace platform
