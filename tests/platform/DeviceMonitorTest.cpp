/*
 * Exercises DeviceMonitor against a FakeDeviceSource that the fixture installs through
 * ScopedDeviceSource. The tests cover enumeration filtered by subsystem and ordered by sysPath,
 * and change events delivered in order on the pumping thread even when plugged from another
 * thread. They also check removal events that repeat the arrival's description, silence for other
 * subsystems and destroyed monitors, and that a monitor keeps the source current when it was made.
 * One test without the fixture enumerates the real machine's devices and checks only their
 * consistency.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <algorithm>
#include <unistd.h>
#include <memory>
#include <thread>
#include <vector>

#include "platform/DeviceMonitor.h"
#include "support/TestEnv.h"

using namespace platform;

namespace {

// The sysPath embeds the port, so Camera("video0", ..., "1-1") yields
// "/sys/devices/usb1/1-1/video4linux/video0", the same path later passed to Unplug.
DeviceInfo Camera(const std::string& sysName, uint16_t vendor, uint16_t product, const std::string& port) {
  DeviceInfo device;
  device.subsystem = "video4linux";
  device.node = "/dev/" + sysName;
  device.sysPath = "/sys/devices/usb1/" + port + "/video4linux/" + sysName;
  device.sysName = sysName;
  device.usbVendorId = vendor;
  device.usbProductId = product;
  device.usbPort = port;
  device.properties["ID_V4L_CAPABILITIES"] = ":capture:";
  return device;
}

// A sound device has no USB ids and no properties.
DeviceInfo SoundCapture(const std::string& sysName) {
  DeviceInfo device;
  device.subsystem = "sound";
  device.node = "/dev/snd/" + sysName;
  device.sysPath = "/sys/devices/pci0/sound/card1/" + sysName;
  device.sysName = sysName;
  return device;
}

// Records each callback together with the thread it ran on.
struct Seen {
  DeviceChange change;
  DeviceInfo device;
  Qt::HANDLE thread;
};

class DeviceMonitorTest : public ::testing::Test {
 protected:
  // Members initialise in declaration order, so `machine` exists before `installed` is built from
  // it.
  std::shared_ptr<FakeDeviceSource> machine = std::make_shared<FakeDeviceSource>();
  ScopedDeviceSource installed{machine};
  std::vector<Seen> seen;

  // The listener captures `this`, so monitors using it must not outlive the fixture.
  DeviceMonitor::Listener Recorder() {
    return [this](DeviceChange change, const DeviceInfo& device) {
      seen.push_back({change, device, QThread::currentThreadId()});
    };
  }
};

// The devices are preloaded out of order. Sorting by sysPath puts ".../1-1/.../video0" before
// ".../1-2/.../video2", and the sound device is filtered out.
TEST_F(DeviceMonitorTest, EnumeratesOnlyItsSubsystemsOrderedBySysPath) {
  machine->Preload(Camera("video2", 0x1234, 0x0002, "1-2"));
  machine->Preload(SoundCapture("pcmC1D0c"));
  machine->Preload(Camera("video0", 0x1234, 0x0001, "1-1"));
  DeviceMonitor video({"video4linux"}, nullptr);
  const auto devices = video.Enumerate();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].sysName, "video0");
  EXPECT_EQ(devices[1].sysName, "video2");
  EXPECT_EQ(devices[0].Property("ID_V4L_CAPABILITIES"), ":capture:");
  EXPECT_EQ(devices[0].Property("NO_SUCH_KEY"), "");

  DeviceMonitor both({"video4linux", "sound"}, nullptr);
  EXPECT_EQ(both.Enumerate().size(), 3u);
  // A monitor reports watching even without a listener.
  EXPECT_TRUE(both.Watching());
}

TEST_F(DeviceMonitorTest, ChangesArriveInOrderOnTheOwnerThreadFromAnyThread) {
  DeviceMonitor monitor({"video4linux", "sound"}, Recorder());
  // The plugging happens on another thread and is joined before any pumping, so every change is
  // already queued when delivery starts.
  std::thread plugger([&] {
    machine->Plug(Camera("video0", 0x1234, 0x0001, "1-1"));
    machine->Plug(SoundCapture("pcmC1D0c"));
    machine->Plug(Camera("video2", 0x1234, 0x0002, "1-2"));
    machine->Unplug("/sys/devices/usb1/1-1/video4linux/video0");
    // An unknown path produces no event, which is why four events are expected and not five.
    machine->Unplug("/sys/no/such/device");
  });
  plugger.join();
  ASSERT_TRUE(tqtest::PumpUntil([&] { return seen.size() == 4; }));
  // The extra pump gives any surplus event time to show up before the count is checked.
  tqtest::PumpFor(std::chrono::milliseconds(20));
  ASSERT_EQ(seen.size(), 4u);
  const struct {
    DeviceChange change;
    const char* sysName;
  } expected[] = {{DeviceChange::Arrived, "video0"},
                  {DeviceChange::Arrived, "pcmC1D0c"},
                  {DeviceChange::Arrived, "video2"},
                  {DeviceChange::Removed, "video0"}};
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].change, expected[i].change) << i;
    EXPECT_EQ(seen[i].device.sysName, expected[i].sysName) << i;
    EXPECT_EQ(seen[i].thread, QThread::currentThreadId()) << i;
  }
  // The removal carries what the arrival told, though the device is gone.
  EXPECT_EQ(seen[3].device.usbVendorId, 0x1234);
  EXPECT_EQ(seen[3].device.usbProductId, 0x0001);
  EXPECT_EQ(seen[3].device.node, "/dev/video0");
  EXPECT_EQ(seen[3].device.usbPort, "1-1");
  // After video0 is removed, pcmC1D0c and video2 remain.
  EXPECT_EQ(monitor.Enumerate().size(), 2u);
}

TEST_F(DeviceMonitorTest, RemovalOfADeviceListedAtStartCarriesItsDescription) {
  machine->Preload(Camera("video0", 0x0c45, 0x6366, "3-4"));
  DeviceMonitor monitor({"video4linux"}, Recorder());
  ASSERT_EQ(monitor.Enumerate().size(), 1u);
  machine->Unplug("/sys/devices/usb1/3-4/video4linux/video0");
  ASSERT_TRUE(tqtest::PumpUntil([&] { return seen.size() == 1; }));
  EXPECT_EQ(seen[0].change, DeviceChange::Removed);
  EXPECT_EQ(seen[0].device.usbVendorId, 0x0c45);
  EXPECT_EQ(seen[0].device.node, "/dev/video0");
}

TEST_F(DeviceMonitorTest, OtherSubsystemsAndDestroyedMonitorsHearNothing) {
  // `gone` is destroyed before any pumping, so the event queued for it must never reach the
  // recorder.
  auto gone = std::make_unique<DeviceMonitor>(std::vector<std::string>{"video4linux"}, Recorder());
  DeviceMonitor hidraw({"hidraw"}, Recorder());
  machine->Plug(Camera("video0", 1, 2, "1-1"));  // queued for `gone` ...
  gone.reset();                                  // ... which goes before its loop runs
  DeviceInfo pad;
  pad.subsystem = "hidraw";
  pad.sysPath = "/sys/devices/usb1/1-3/hidraw/hidraw0";
  machine->Plug(pad);
  ASSERT_TRUE(tqtest::PumpUntil([&] { return !seen.empty(); }));
  tqtest::PumpFor(std::chrono::milliseconds(20));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].device.subsystem, "hidraw");
}

TEST_F(DeviceMonitorTest, TheSourceInstalledWhenAMonitorIsMadeStaysItsSource) {
  // `early` is made while `machine` is installed, and `late` while `other` is.
  DeviceMonitor early({"video4linux"}, nullptr);
  auto other = std::make_shared<FakeDeviceSource>();
  other->Preload(Camera("video7", 1, 2, "1-7"));
  {
    ScopedDeviceSource nested(other);
    DeviceMonitor late({"video4linux"}, nullptr);
    EXPECT_EQ(late.Enumerate().size(), 1u);
  }
  // `early` still reads from `machine`, which has no preloaded devices.
  EXPECT_TRUE(early.Enumerate().empty());
  EXPECT_EQ(CurrentDeviceSource(), machine);
}

// The machine's own devices: whatever is there is described consistently.
TEST(DeviceMonitorMachineTest, EnumeratesTheMachinesDevicesOfTheGivenSubsystems) {
  // On the real machine the contents are unknown, so only the shape and order of the results are
  // checked.
  DeviceMonitor monitor({"mem", "tty"}, nullptr);
  const auto devices = monitor.Enumerate();
  for (const DeviceInfo& device : devices) {
    EXPECT_TRUE(device.subsystem == "mem" || device.subsystem == "tty") << device.subsystem;
    EXPECT_EQ(device.sysPath.rfind("/sys/", 0), 0u) << device.sysPath;
    EXPECT_FALSE(device.sysName.empty());
  }
  for (size_t i = 1; i < devices.size(); ++i) EXPECT_LT(devices[i - 1].sysPath, devices[i].sysPath);
  // The null device is only checked where sysfs lists it.
  if (access("/sys/class/mem/null", F_OK) == 0) {
    const auto null = std::find_if(devices.begin(), devices.end(),
                                   [](const DeviceInfo& d) { return d.sysName == "null"; });
    ASSERT_NE(null, devices.end());
    EXPECT_EQ(null->node, "/dev/null");
    EXPECT_EQ(null->usbVendorId, 0);
  }
}

}  // namespace
