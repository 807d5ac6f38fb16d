/*
 * Finds the hidraw device for the datagram transport, or asks a finder installed by tests. The
 * installed finder is one global guarded by finderLock. Each ScopedHidPortFinder swaps its own
 * finder in and restores the one it replaced.
 */
#include "identity/hid/HidPort.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <mutex>
#include <utility>

#include "identity/hid/DatagramFrames.h"
#include "platform/DeviceMonitor.h"
#include "platform/HidRaw.h"

namespace tq {
namespace {

std::mutex finderLock;
ScopedHidPortFinder::Finder& InstalledFinder() {
  static ScopedHidPortFinder::Finder finder;
  return finder;
}

// The ids are compared as pairs: a vendor id from one pair with a product id from the other does
// not match.
bool Matches(const platform::HidRawInfo& info, const uint16_t vendorIds[2], const uint16_t productIds[2]) {
  for (int i = 0; i < 2; ++i)
    if (info.vendorId == vendorIds[i] && info.productId == productIds[i]) return true;
  return false;
}

HidPort FindOnMachine(const uint16_t vendorIds[2], const uint16_t productIds[2]) {
  for (const platform::DeviceInfo& device : platform::CurrentDeviceSource()->Enumerate({"hidraw"})) {
    if (device.node.empty()) continue;
    // Each node is opened non-blocking. A node that is locked, unreadable or not a match is
    // closed, and the search moves on to the next node.
    const int fd = open(device.node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    platform::HidRawInfo info;
    // The lock keeps a second user of the suite off the device, as an
    // unshared open would.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && platform::ReadHidRawInfo(fd, &info) &&
        Matches(info, vendorIds, productIds) && info.lengths.input == static_cast<int>(kHidReportBytes) &&
        info.lengths.output == static_cast<int>(kHidReportBytes))
      return HidPort{fd, info.lengths.numbered};
    close(fd);
  }
  return {};
}

}  // namespace

HidPort FindHidDatagramDevice(const uint16_t vendorIds[2], const uint16_t productIds[2]) {
  // The finder is copied under the lock and called outside it, so a slow finder never holds
  // finderLock.
  ScopedHidPortFinder::Finder finder;
  {
    std::lock_guard guard(finderLock);
    finder = InstalledFinder();
  }
  return finder ? finder(vendorIds, productIds) : FindOnMachine(vendorIds, productIds);
}

ScopedHidPortFinder::ScopedHidPortFinder(Finder finder) {
  std::lock_guard guard(finderLock);
  // The replaced finder is kept so the destructor can reinstate it; nested scopes therefore have
  // to end in reverse order.
  previous_ = std::exchange(InstalledFinder(), std::move(finder));
}

ScopedHidPortFinder::~ScopedHidPortFinder() {
  std::lock_guard guard(finderLock);
  InstalledFinder() = std::move(previous_);
}

}  // namespace tq
