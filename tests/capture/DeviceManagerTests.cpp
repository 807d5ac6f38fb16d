/*
 * Tests the device manager against a FakeMachine whose devices and clock live only as long as each
 * test. Devices already present are reported from inside TqCreateDeviceMgr; later arrivals wait
 * for the rescan timer, which the test moves on by hand through ManualClock, while removals are
 * reported without it. Recorder stores every notification together with the video count read
 * inside the callback, so a test can tell what the lists held at the moment of the event. The
 * remaining tests cover argument checks, text getters, thread rules, destruction order and the
 * lookup of camera models by the ids in a device path.
 */
#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <functional>
#include <thread>
#include <vector>

#include "capture/CameraModels.h"
#include "capture/CaptureTestSupport.h"
#include "support/TestEnv.h"

using namespace captest;

namespace {

// One notification as delivered; videoCount shows whether the video list had already changed when
// the event arrived.
struct Event {
  TqDeviceMgr manager;
  int32_t type, index, event;
  int32_t videoCount;  // the count as the callback saw it
};

struct Recorder {
  std::vector<Event> events;
  std::function<void(const Event&)> also;

  // The C callback handed to TqCreateDeviceMgr with the Recorder as user pointer; it asks for the
  // video count before storing, and the count starts at -1 so an unwritten value does not pass for
  // a real count.
  static void Notify(TqDeviceMgr manager, int32_t type, int32_t index, int32_t event, void* user) {
    auto* self = static_cast<Recorder*>(user);
    int32_t count = -1;
    TqGetDeviceCount(manager, TQ_DEVICE_VIDEO, &count);
    self->events.push_back({manager, type, index, event, count});
    // Runs after the event is stored, so a hook may read events.back() and call back into the
    // manager from inside the notification.
    if (self->also) self->also(self->events.back());
  }
};

class DeviceManagerTest : public CaptureTest {
 protected:
  // Every camera has vendor 0x1234 and one 64x48 YUYV format; the port gives both the name ("Cam
  // 1-1") and the place in the path, and product lets a test pick a model.
  FakeCamera Camera(const std::string& port, bool present = true, uint16_t product = 0x0001) {
    return machine.AddCamera("Cam " + port, 0x1234, product, port, SingleFormatSetup(V4L2_PIX_FMT_YUYV, 64, 48),
                             Yuy2Producer(), present);
  }
  // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning void.
  TqDeviceMgr Create() {
    TqDeviceMgr manager = nullptr;
    EXPECT_EQ(TqCreateDeviceMgr(&Recorder::Notify, &recorder, &manager), TQ_OK);
    return manager;
  }
  // Starts at 99 so a call that writes nothing is not mistaken for index 0 or the detached -1.
  static int32_t IndexOf(TqCamera camera) {
    int32_t index = 99;
    EXPECT_EQ(TqGetCameraIndex(camera, &index), TQ_OK);
    return index;
  }

  FakeMachine machine;
  Recorder recorder;
};

TEST_F(DeviceManagerTest, DevicesPresentAreReportedInsideCreateVideoFirst) {
  machine.AddMicrophone("Mic", "1-3");
  Camera("1-1");
  Camera("1-2");
  machine.AddMetadataNode("1-1");
  TqDeviceMgr seenInside = nullptr;
  recorder.also = [&](const Event& e) { seenInside = e.manager; };
  TqDeviceMgr manager = Create();
  ASSERT_EQ(recorder.events.size(), 3u);
  // Rows are {type, index, event}: both cameras come before the microphone, and the metadata node
  // on port 1-1 adds no event of its own.
  const int32_t expected[3][3] = {{1, 0, 1}, {1, 1, 1}, {2, 0, 1}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(recorder.events[i].type, expected[i][0]) << i;
    EXPECT_EQ(recorder.events[i].index, expected[i][1]) << i;
    EXPECT_EQ(recorder.events[i].event, expected[i][2]) << i;
  }
  // The handle seen in the callback equals the one returned, so it is already usable before
  // TqCreateDeviceMgr returns.
  EXPECT_EQ(seenInside, manager);
  int32_t count = 0;
  EXPECT_EQ(TqGetDeviceCount(manager, TQ_DEVICE_AUDIO, &count), TQ_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(TqDestroyDeviceMgr(manager), TQ_OK);

  TqDeviceMgr silent = nullptr;
  // A null callback is allowed; the lists are still built.
  ASSERT_EQ(TqCreateDeviceMgr(nullptr, nullptr, &silent), TQ_OK);
  EXPECT_EQ(TqGetDeviceCount(silent, TQ_DEVICE_VIDEO, &count), TQ_OK);
  EXPECT_EQ(count, 2);  // the metadata node is no camera
  EXPECT_EQ(TqDestroyDeviceMgr(silent), TQ_OK);
}

// Without udev's note of its capabilities a node is asked itself; one that
// cannot be opened is no camera.
TEST_F(DeviceManagerTest, NodesWithoutCapabilityPropertiesAreAskedThemselves) {
  // Re-preloaded without its properties, this camera can only be recognised by opening its node;
  // the copy on port 8-2 has its own sysPath and a node nothing answers, so just one camera is
  // listed.
  platform::DeviceInfo asked = Camera("8-1").info;
  machine.Unplug(asked);
  asked.properties.clear();
  machine.Preload(asked);
  platform::DeviceInfo unopenable = asked;
  unopenable.node = "emulated:nothing-here";
  unopenable.sysPath += "-gone";
  unopenable.usbPort = "8-2";
  machine.Preload(unopenable);
  TqDeviceMgr manager = Create();
  ASSERT_EQ(recorder.events.size(), 1u);
  wchar_t path[TQ_DEVICE_TEXT_MAX];
  // The length pointer may be null.
  ASSERT_EQ(TqGetDeviceCameraSerialNumber(manager, 0, path, nullptr), TQ_OK);
  EXPECT_NE(std::wstring(path).find(L"port_8-1"), std::wstring::npos);
  EXPECT_EQ(TqDestroyDeviceMgr(manager), TQ_OK);
}

TEST_F(DeviceManagerTest, ArrivalsInABurstLeadToOneRescanASecondAfterTheLast) {
  TqDeviceMgr manager = Create();
  ASSERT_TRUE(recorder.events.empty());
  for (const char* port : {"2-1", "2-2", "2-3"}) {
    Camera(port, /*present=*/false);
    // The arrival reaches the manager through its event loop and (re)starts its timer.
    const int64_t due = machine.clock.Now() + 1000;
    ASSERT_TRUE(tqtest::PumpUntil([&] { return machine.clock.NextDue() == due; }));
    // Arrivals at 0, 400 and 800 ms each restart the timer, so the last is due at 1800 ms.
    if (std::string(port) != "2-3") machine.clock.Advance(400);
  }
  // Arrivals at 0, 400 and 800 ms: nothing until 1800 ms.
  machine.clock.Advance(999);
  EXPECT_TRUE(recorder.events.empty());
  // 800 + 999 = 1799 ms brought nothing; the one extra millisecond fires a single rescan reporting
  // all three cameras.
  machine.clock.Advance(1);
  ASSERT_EQ(recorder.events.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(recorder.events[i].index, i);
    EXPECT_EQ(recorder.events[i].event, TQ_DEVICE_ARRIVED);
  }
  // The timer does not repeat once the rescan has run.
  machine.clock.Advance(5000);
  EXPECT_EQ(recorder.events.size(), 3u);
  EXPECT_EQ(TqDestroyDeviceMgr(manager), TQ_OK);
}

TEST_F(DeviceManagerTest, RemovalIsReportedFirstThenIndicesFall) {
  const FakeCamera first = Camera("3-1");
  Camera("3-2");
  Camera("3-3");
  TqDeviceMgr manager = Create();
  TqCamera onFirst = nullptr, onThird = nullptr;
  ASSERT_EQ(TqCreateCamera(manager, 0, &onFirst), TQ_OK);
  ASSERT_EQ(TqCreateCamera(manager, 2, &onThird), TQ_OK);
  // Drops the three arrival events recorded while Create ran.
  recorder.events.clear();
  int32_t firstIndexInCallback = 99;
  // Reads the first handle's index during the removal callback, while the device is still counted.
  recorder.also = [&](const Event&) { firstIndexInCallback = IndexOf(onFirst); };

  machine.Unplug(first);
  ASSERT_TRUE(tqtest::PumpUntil([&] { return !recorder.events.empty(); }));
  ASSERT_EQ(recorder.events.size(), 1u);
  EXPECT_EQ(recorder.events[0].type, TQ_DEVICE_VIDEO);
  EXPECT_EQ(recorder.events[0].index, 0);
  EXPECT_EQ(recorder.events[0].event, TQ_DEVICE_REMOVED);
  // Count 3 and index 0 in the callback show the removal is reported before the list shrinks;
  // afterwards the first handle is detached (-1) and the third falls from 2 to 1.
  EXPECT_EQ(recorder.events[0].videoCount, 3);
  EXPECT_EQ(firstIndexInCallback, 0);
  int32_t count = 0;
  EXPECT_EQ(TqGetDeviceCount(manager, TQ_DEVICE_VIDEO, &count), TQ_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(IndexOf(onFirst), -1);
  EXPECT_EQ(IndexOf(onThird), 1);

  // Back in: listed at the end; the old handle stays detached.
  recorder.also = nullptr;
  machine.Plug(first.info);
  // Unlike the removal, an arrival only starts the timer; advancing 1000 ms reports it at the end
  // of the list, index 2.
  ASSERT_TRUE(tqtest::PumpUntil([&] { return machine.clock.NextDue().has_value(); }));
  machine.clock.Advance(1000);
  ASSERT_EQ(recorder.events.size(), 2u);
  EXPECT_EQ(recorder.events[1].index, 2);
  EXPECT_EQ(recorder.events[1].event, TQ_DEVICE_ARRIVED);
  EXPECT_EQ(IndexOf(onFirst), -1);

  // Names and model of a camera whose device has gone still answer.
  wchar_t name[TQ_DEVICE_TEXT_MAX];
  EXPECT_EQ(TqGetCameraName(onFirst, name, nullptr), TQ_OK);
  EXPECT_STREQ(name, L"Cam 3-1");
  // The manager refuses destruction while any camera handle on it lives, detached or not.
  EXPECT_EQ(TqDestroyDeviceMgr(manager), TQ_E_CHILDREN_OPEN);
  EXPECT_EQ(TqDestroyCamera(onFirst), TQ_OK);
  EXPECT_EQ(TqDestroyDeviceMgr(manager), TQ_E_CHILDREN_OPEN);
  EXPECT_EQ(TqDestroyCamera(onThird), TQ_OK);
  EXPECT_EQ(TqDestroyDeviceMgr(manager), TQ_OK);
}

TEST_F(DeviceManagerTest, MicrophoneRemovalLeavesCamerasAlone) {
  Camera("4-1");
  const platform::DeviceInfo mic = machine.AddMicrophone("Mic", "4-2");
  TqDeviceMgr manager = Create();
  recorder.events.clear();
  machine.Unplug(mic);
  ASSERT_TRUE(tqtest::PumpUntil([&] { return !recorder.events.empty(); }));
  EXPECT_EQ(recorder.events[0].type, TQ_DEVICE_AUDIO);
  EXPECT_EQ(recorder.events[0].index, 0);
  EXPECT_EQ(recorder.events[0].event, TQ_DEVICE_REMOVED);
  EXPECT_EQ(recorder.events[0].videoCount, 1);
  EXPECT_EQ(TqDestroyDeviceMgr(manager), TQ_OK);
}

TEST_F(DeviceManagerTest, ArgumentsAndGettersFollowTheLists) {
  Camera("5-1", true, 0x0825);
  machine.AddMicrophone("Mic", "5-2");
  TqDeviceMgr manager = Create();
  wchar_t text[TQ_DEVICE_TEXT_MAX];
  int32_t count = 0, length = 0;
  // 3 is no device type; index 1 equals the count of one camera and is refused like -1.
  EXPECT_EQ(TqGetDeviceCount(manager, 3, &count), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqGetDeviceCount(manager, TQ_DEVICE_VIDEO, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqGetDeviceCount(nullptr, TQ_DEVICE_VIDEO, &count), TQ_E_NULL_HANDLE);
  EXPECT_EQ(TqGetDeviceCameraName(manager, 1, text, &length), TQ_E_BAD_ARGUMENT);   // = count
  EXPECT_EQ(TqGetDeviceCameraName(manager, -1, text, &length), TQ_E_BAD_ARGUMENT);
  // A null text buffer is refused, though a null length pointer is accepted below.
  EXPECT_EQ(TqGetDeviceCameraName(manager, 0, nullptr, &length), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqGetDeviceMikeName(manager, 1, text, nullptr), TQ_E_BAD_ARGUMENT);
  TqCamera camera = nullptr;
  EXPECT_EQ(TqCreateCamera(manager, 1, &camera), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqCreateCamera(manager, 0, nullptr), TQ_E_BAD_ARGUMENT);

  ASSERT_EQ(TqGetDeviceCameraName(manager, 0, text, &length), TQ_OK);
  EXPECT_STREQ(text, L"Cam 5-1");
  // "Cam 5-1" has 7 characters; the length of 8 counts the terminating null.
  EXPECT_EQ(length, 8);
  ASSERT_EQ(TqGetDeviceCameraSerialNumber(manager, 0, text, &length), TQ_OK);
  EXPECT_STREQ(text, L"usb:vid_1234&pid_0825&port_5-1&if_00&index_0");
  ASSERT_EQ(TqGetDeviceMikeSerialNumber(manager, 0, text, &length), TQ_OK);
  EXPECT_STREQ(text, L"usb:vid_0d8c&pid_0014&port_5-2&if_01&pcm_0");
  ASSERT_EQ(TqGetDeviceMikeName(manager, 0, text, nullptr), TQ_OK);
  EXPECT_STREQ(text, L"Mic");

  CameraCfgInfo info;
  // A pattern in reserved checks that the getter leaves that field untouched.
  info.reserved = 0xA5A5A5A5;
  ASSERT_EQ(TqGetDeviceCameraCfgInfo(manager, 0, &info), TQ_OK);
  EXPECT_EQ(info.vendorId, 0x1234);
  EXPECT_EQ(info.productId, 0x0825);
  EXPECT_EQ(info.role, 0u);
  EXPECT_EQ(info.reserved, 0xA5A5A5A5u);

  // Only the manager's thread may destroy it.
  TqResult fromOtherThread = TQ_OK;
  // The refusal leaves the manager intact, so its own thread can still destroy it.
  std::thread([&] { fromOtherThread = TqDestroyDeviceMgr(manager); }).join();
  EXPECT_EQ(fromOtherThread, TQ_E_WRONG_THREAD);
  EXPECT_EQ(TqDestroyDeviceMgr(manager), TQ_OK);
}

TEST_F(DeviceManagerTest, LongDeviceNamesAreCutToTheDocumentedLength) {
  const std::string longName(400, 'n');
  machine.AddCamera(longName, 1, 2, "6-1", SingleFormatSetup(V4L2_PIX_FMT_YUYV, 64, 48), Yuy2Producer());
  TqDeviceMgr manager = Create();
  // Filled with '#' past TQ_DEVICE_TEXT_MAX: the 400-character name is cut to the maximum
  // including its null, and nothing beyond is written.
  std::vector<wchar_t> buffer(TQ_DEVICE_TEXT_MAX + 16, L'#');
  int32_t length = 0;
  ASSERT_EQ(TqGetDeviceCameraName(manager, 0, buffer.data(), &length), TQ_OK);
  EXPECT_EQ(length, TQ_DEVICE_TEXT_MAX);
  EXPECT_EQ(buffer[TQ_DEVICE_TEXT_MAX - 1], L'\0');
  EXPECT_EQ(buffer[TQ_DEVICE_TEXT_MAX], L'#');
  EXPECT_EQ(TqDestroyDeviceMgr(manager), TQ_OK);
}

TEST_F(DeviceManagerTest, CallbackMayCreateCamerasWhileCreateRuns) {
  Camera("7-1");
  TqCamera made = nullptr;
  // Creating a camera from inside the notification, before TqCreateDeviceMgr has returned, must
  // succeed.
  recorder.also = [&](const Event& e) { EXPECT_EQ(TqCreateCamera(e.manager, e.index, &made), TQ_OK); };
  TqDeviceMgr manager = Create();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(IndexOf(made), 0);
  EXPECT_EQ(TqDestroyCamera(made), TQ_OK);
  EXPECT_EQ(TqDestroyDeviceMgr(manager), TQ_OK);
}

TEST(CameraModelTest, ModelsAreFoundByTheIdsInTheDevicePath) {
  using tq::capture::CameraModelInfo;
  tq::capture::CameraModelTable table;
  // Role 4 and option 9 mark the default model, which is what unmatched paths get.
  table.defaultModel.role = 4;
  table.defaultModel.modelOption = 9;
  CameraModelInfo document;
  document.vendorId = 0x0C45;
  document.productId = 0x6366;
  document.role = TQ_CAMERA_ROLE_DOCUMENT;
  document.largestWidth = 2592;
  CameraModelInfo second = document;
  // Same ids as document: the first listed entry wins.
  second.role = TQ_CAMERA_ROLE_CUSTOMER;  // same ids: the first listed wins
  table.models = {document, second};
  // Ids are read case-insensitively as hex and stop at the first non-hex character ("12zz" gives
  // 0x12); without "vid" both come back 0, and a "vid" ending the text gives vendor 0 while the
  // product keeps its value.
  const struct {
    const wchar_t* path;
    uint16_t vendor, product;
    uint32_t role;
  } cases[] = {
      {L"usb:vid_0c45&pid_6366&port_1-1", 0x0C45, 0x6366, TQ_CAMERA_ROLE_DOCUMENT},
      {L"USB:VID_0C45&PID_6366", 0x0C45, 0x6366, TQ_CAMERA_ROLE_DOCUMENT},
      {L"usb:vid_046d&pid_0825", 0x046D, 0x0825, 4},
      {L"usb:vid_12zz&pid_7", 0x0012, 0x0007, 4},  // reading stops at a non-digit
      {L"v4l2:video0", 0, 0, 4},                    // no ids
      {L"usb:pid_0825", 0, 0, 4},                   // one of them missing
      {L"usb:pid_6366&vid", 0, 0x6366, 4},          // the text ends right after "vid"
      {L"vid_0c4", 0, 0, 4},                        // no "pid" at all
  };
  for (const auto& c : cases) {
    // The ids returned are those read from the path; only the role comes from the matched or
    // default model.
    const CameraModelInfo found = tq::capture::FindCameraModel(table, c.path);
    EXPECT_EQ(found.vendorId, c.vendor) << c.path;
    EXPECT_EQ(found.productId, c.product) << c.path;
    EXPECT_EQ(found.role, c.role) << c.path;
  }
}

}  // namespace
