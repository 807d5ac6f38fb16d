// Sign pads against the fake vendor library: presence, the signature image,
// strokes from the library's thread, the pad's keys and the caller's
// triggers, and the one signing of the process.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FakeMcuSign.h"
#include "TqBase.h"
#include "core/image/ImageRecord.h"
#include "identity/signpad/SignPad.h"
#include "platform/DeviceMonitor.h"
#include "platform/KnownFolders.h"
#include "platform/Library.h"
#include "support/TestEnv.h"

namespace {

// The fake vendor library sits in the build's bin folder, and WriteIni points LibPath there.
std::string FakeFolder() { return tqtest::BinDir() + "/fakes/signpad/"; }

// Creates the config folder first. The ini holds only the [SignPadMgr] LibPath entry, which
// MissingLibrary points at a folder without the library.
void WriteIni(const std::string& libPath) {
  const std::string folder = platform::ConfigFolder() + "/Tq/Cfg";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/TqBase.ini") << "[SignPadMgr]\nLibPath=" << libPath << "\n";
}

// Loads the fake for the whole run before any test starts: a library mapped
// later where another was unloaded looks to ThreadSanitizer like that one's
// memory touched by new threads.
class KeepFakeLoaded : public ::testing::Environment {
 public:
  void SetUp() override {
    // RTLD_NODELETE keeps the mapping even after the dlclose calls in TearDown.
    dlopen(platform::LibraryFileName(FakeFolder() + "mcu_Sign.dll").c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  }
};
::testing::Environment* const kKeepFakeLoaded = ::testing::AddGlobalTestEnvironment(new KeepFakeLoaded);

struct Report {
  int32_t event;
  // Owned by the Report and destroyed in ~Signing.
  TqImage image;  // a clone, or null
};

struct Signing {
  std::vector<Report> reports;
  std::function<void(TqSignPad, int32_t)> after;
  ~Signing() {
    for (const Report& r : reports)
      if (r.image) TqDestroyImage(r.image);
  }
  // user is the Signing passed to TqStartSignPad. The report is stored before after runs, so a
  // hook that destroys the pad still leaves its event counted.
  static void OnEvent(TqSignPad pad, int32_t event, TqImage image, void* user) {
    auto* self = static_cast<Signing*>(user);
    TqImage copy = nullptr;
    if (image) TqCloneImage(image, &copy);
    self->reports.push_back({event, copy});
    if (self->after) self->after(pad, event);
  }
  std::vector<int32_t> Events() const {
    std::vector<int32_t> events;
    for (const Report& r : reports) events.push_back(r.event);
    return events;
  }
};

// Whether picture pixel (x, y) of a 24-bit image, or the one above it, holds
// ink (a thin line on whole coordinates covers both rows partly).
bool Inked(TqImage image, int x, int y) {
  // Byte x * 3 is the first channel of pixel x. Taking the minimum over row y and row y - 1
  // (clamped at row 0) counts ink in either row, with values below 200 taken as ink.
  return std::min(tq::PictureRow(*image, y)[x * 3], tq::PictureRow(*image, std::max(y - 1, 0))[x * 3]) < 200;
}
int InkedPixels(TqImage image) {
  int count = 0;
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) count += Inked(image, x, y);
  return count;
}

class SignPadTest : public ::testing::Test {
 protected:
  // The ini must exist before TqInitSdk and the manager. Reset clears the state left in the fake
  // by an earlier test, since the library stays mapped.
  void SetUp() override {
    WriteIni(FakeFolder());
    ASSERT_EQ(TqInitSdk(), TQ_OK);
    // Kept loaded by the test too, so its state outlives the managers.
    fake_ = dlopen(platform::LibraryFileName(FakeFolder() + "mcu_Sign.dll").c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(fake_, nullptr) << dlerror();
    Control<FakeSignPad_ResetFn>("FakeSignPad_Reset")();
  }
  void TearDown() override {
    // Pads are destroyed first, newest first, because the manager refuses to close while pads are
    // open (TQ_E_CHILDREN_OPEN). The device source is removed only after the manager.
    for (auto it = pads_.rbegin(); it != pads_.rend(); ++it) TqDestroySignPad(*it);
    if (manager_) {
      EXPECT_EQ(TqDestroySignPadMgr(manager_), TQ_OK);
    }
    installed_.reset();
    if (fake_) {
      Control<FakeSignPad_DrainFn>("FakeSignPad_Drain")();
      dlclose(fake_);
    }
    TqDeinitSdk();
  }
  // Looks up one of the fake's exported control functions by name and casts it to the given
  // function pointer type.
  template <typename Function>
  Function Control(const char* name) {
    return reinterpret_cast<Function>(dlsym(fake_, name));
  }
  // Type -1 is a plain sample. Type 2 is the clear key, type 3 confirm, type 4 reports event 3 as
  // a cancel does, and type 7 is ignored.
  void Touch(int x, int y, int pressure, int type = -1) { Control<FakeSignPad_TouchFn>("FakeSignPad_Touch")(x, y, pressure, type); }
  std::string CallLog() { return Control<FakeSignPad_CallLogFn>("FakeSignPad_CallLog")(); }
  void SetConnected(bool connected) { Control<FakeSignPad_SetConnectedFn>("FakeSignPad_SetConnected")(connected); }

  void CreateManager() {
    ASSERT_EQ(TqCreateSignPadMgr(OnPresence, this, &manager_), TQ_OK);
  }
  TqSignPad CreatePad() {
    TqSignPad pad = nullptr;
    EXPECT_EQ(TqCreateSignPad(manager_, 0, &pad), TQ_OK);
    if (pad) pads_.push_back(pad);
    return pad;
  }
  void DestroyPad(TqSignPad pad) {
    EXPECT_EQ(TqDestroySignPad(pad), TQ_OK);
    std::erase(pads_, pad);
  }
  bool WaitFor(const Signing& signing, size_t count) {
    return tqtest::PumpUntil([&] { return signing.reports.size() >= count; });
  }
  // Records (index, event) pairs: 1 when pad 0 appears, 2 when it goes.
  static void OnPresence(void*, int32_t index, int32_t event, void* user) {
    static_cast<SignPadTest*>(user)->presence_.push_back({index, event});
  }

  // Member initialisers run before SetUp, so the fake device source is installed for the whole
  // test and removed in TearDown.
  std::shared_ptr<platform::FakeDeviceSource> machine_ = std::make_shared<platform::FakeDeviceSource>();
  std::unique_ptr<platform::ScopedDeviceSource> installed_ = std::make_unique<platform::ScopedDeviceSource>(machine_);
  void* fake_ = nullptr;
  TqSignPadMgr manager_ = nullptr;
  std::vector<TqSignPad> pads_;
  std::vector<std::pair<int32_t, int32_t>> presence_;
};

platform::DeviceInfo HidDevice() {
  platform::DeviceInfo device;
  device.subsystem = "hidraw";
  device.sysPath = "/sys/devices/pad/hidraw/hidraw7";
  device.node = "/dev/hidraw7";
  return device;
}

// The manager reports pad 0 when it is created. An unplug while the fake says disconnected reports
// {0, 2}, sets the open handle's index to -1 and the count to 0, and index 0 can no longer be
// opened.
TEST_F(SignPadTest, PresenceFollowsThePad) {
  CreateManager();
  EXPECT_EQ(presence_, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}}));
  int32_t count = -1;
  EXPECT_EQ(TqGetSignPadCount(manager_, &count), TQ_OK);
  EXPECT_EQ(count, 1);
  TqSignPad pad = CreatePad();

  machine_->Plug(HidDevice());
  SetConnected(false);
  machine_->Unplug(HidDevice().sysPath);
  ASSERT_TRUE(tqtest::PumpUntil([&] { return presence_.size() == 2; }));
  EXPECT_EQ(presence_[1], (std::pair<int32_t, int32_t>{0, 2}));
  int32_t index = 0;
  EXPECT_EQ(TqGetSignPadIndex(pad, &index), TQ_OK);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(TqGetSignPadCount(manager_, &count), TQ_OK);
  EXPECT_EQ(count, 0);
  TqSignPad none = nullptr;
  EXPECT_EQ(TqCreateSignPad(manager_, 0, &none), TQ_E_BAD_ARGUMENT);

  // Back again: reported once the arrival settled; the old handle keeps -1.
  SetConnected(true);
  machine_->Plug(HidDevice());
  ASSERT_TRUE(tqtest::PumpUntil([&] { return presence_.size() == 3; }));
  EXPECT_EQ(presence_[2], (std::pair<int32_t, int32_t>{0, 1}));
  SetConnected(false);
  machine_->Unplug(HidDevice().sysPath);
  ASSERT_TRUE(tqtest::PumpUntil([&] { return presence_.size() == 4; }));
  EXPECT_EQ(TqGetSignPadIndex(pad, &index), TQ_OK);
  EXPECT_EQ(index, -1);

  // pad is still open, so the manager refuses to go; TearDown closes both. Name and serial queries
  // are not supported and leave text and length unchanged.
  EXPECT_EQ(TqDestroySignPadMgr(manager_), TQ_E_CHILDREN_OPEN);
  wchar_t text[8] = L"same";
  int32_t length = 9;
  EXPECT_EQ(TqGetSignPadName(pad, text, &length), TQ_E_NOT_SUPPORTED);
  EXPECT_EQ(TqGetSignPadSerialNumber(pad, text, &length), TQ_E_NOT_SUPPORTED);
  EXPECT_EQ(std::wstring(text), L"same");
  EXPECT_EQ(length, 9);
}

// With the pad disconnected, the manager reports nothing and creation fails. After the arrival,
// only index 0 with a non-null out pointer works.
TEST_F(SignPadTest, CreationNeedsAConnectedPadAndIndexZero) {
  SetConnected(false);
  CreateManager();
  EXPECT_TRUE(presence_.empty());
  TqSignPad pad = nullptr;
  EXPECT_EQ(TqCreateSignPad(manager_, 0, &pad), TQ_E_BAD_ARGUMENT);
  SetConnected(true);
  machine_->Plug(HidDevice());
  ASSERT_TRUE(tqtest::PumpUntil([&] { return presence_.size() == 1; }));
  EXPECT_EQ(TqCreateSignPad(manager_, 1, &pad), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqCreateSignPad(manager_, 0, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(pad, nullptr);
}

TEST_F(SignPadTest, MissingLibrary) {
  WriteIni(tqtest::TestDir() + "/nowhere/");
  TqSignPadMgr manager = nullptr;
  EXPECT_EQ(TqCreateSignPadMgr(nullptr, nullptr, &manager), TQ_E_NO_LIBRARY);
  EXPECT_EQ(manager, nullptr);
}

// The height keeps the rectangle's shape at a width of 1280. 10000 by 6000 gives 1280 * 6000 /
// 10000 = 768, and 1280 by 1024 gives 1024. Empty or inverted rectangles give 0, and so do 1 by
// 100000 and 100000 by 1. The full int32 square gives 1280.
TEST(SignPadImage, HeightFollowsTheRectangle) {
  struct Case {
    int32_t left, top, right, bottom, height;
  };
  const Case cases[] = {
      {0, 0, 10000, 6000, 768}, {100, 200, 1380, 1224, 1024}, {0, 0, 0, 100, 0},     {0, 0, 100, 0, 0},
      {10, 10, 5, 20, 0},       {0, 0, 1, 100000, 0},         {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 1280},
      {0, 0, 100000, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TqSignPadRec::ImageHeightFor(c.left, c.top, c.right, c.bottom), c.height)
        << c.left << "," << c.top << "," << c.right << "," << c.bottom;
}

TEST_F(SignPadTest, StrokesFromThePadAndItsKeys) {
  CreateManager();
  TqSignPad pad = CreatePad();
  Signing signing;
  ASSERT_EQ(TqStartSignPad(pad, Signing::OnEvent, &signing), TQ_OK);
  // Starting sends command 1 to the device, and the fake's call log records it.
  EXPECT_NE(CallLog().find("SetCmdToDevice 1"), std::string::npos);

  Touch(5000, 3000, 1024);  // the first sample: a dot of 10 pixels at (640, 384)
  ASSERT_TRUE(WaitFor(signing, 1));
  TqImage first = signing.reports[0].image;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->width, 1280);
  EXPECT_EQ(first->height, 768);
  EXPECT_TRUE(Inked(first, 640, 384));
  EXPECT_TRUE(Inked(first, 643, 384));
  EXPECT_FALSE(Inked(first, 647, 384));

  Touch(6000, 3000, 1);    // joined to the first point with a 1-pixel pen
  Touch(6000, 3000, 0);    // pen lifted: no report
  Touch(7000, 3000, 1);    // a new stroke: no line from the last one
  Touch(-50000, 3000, 1);  // outside the pad: lands on the left edge
  Touch(1, 1, 1, 7);       // not a touch type: ignored
  ASSERT_TRUE(WaitFor(signing, 4));
  // Drain and a short pump let any later report arrive. Exactly four stroke reports (event 0) then
  // show that the lifted pen and the type 7 touch produced none.
  Control<FakeSignPad_DrainFn>("FakeSignPad_Drain")();
  tqtest::PumpFor(std::chrono::milliseconds(20));
  ASSERT_EQ(signing.Events(), (std::vector<int32_t>{0, 0, 0, 0}));
  // Both axes scale by 0.128, so x 6000 becomes 768 and x 7000 becomes 896. x 700 therefore lies
  // on the line joined from 640, and x 800 lies in the gap between strokes. The outside sample is
  // clamped to x 0 and joins back from 896, crossing x 500.
  TqImage joined = signing.reports[1].image;
  EXPECT_TRUE(Inked(joined, 700, 384));
  TqImage separate = signing.reports[2].image;
  EXPECT_FALSE(Inked(separate, 800, 384));
  EXPECT_TRUE(Inked(separate, 896, 384));
  TqImage edge = signing.reports[3].image;
  EXPECT_TRUE(Inked(edge, 0, 384));
  EXPECT_TRUE(Inked(edge, 500, 384));

  Touch(0, 0, 0, 2);  // the pad's clear key
  ASSERT_TRUE(WaitFor(signing, 5));
  // The clear key reports event 1 with a blank image.
  EXPECT_EQ(signing.reports[4].event, 1);
  EXPECT_EQ(InkedPixels(signing.reports[4].image), 0);
  Touch(5000, 3000, 512);
  Touch(0, 0, 0, 3);  // confirm: the signature, and the signing ends
  // Waits for seven reports: the stroke sample is report 5 and the confirm is report 6.
  ASSERT_TRUE(WaitFor(signing, 7));
  EXPECT_EQ(signing.reports[6].event, 2);
  EXPECT_GT(InkedPixels(signing.reports[6].image), 0);
  // Confirm ended the signing. Triggers now return TQ_E_NOT_OPEN, and further samples bring no
  // reports.
  EXPECT_EQ(TqTriggerSignPadEvent(pad, 1), TQ_E_NOT_OPEN);
  Touch(5000, 3000, 512);
  Control<FakeSignPad_DrainFn>("FakeSignPad_Drain")();
  tqtest::PumpFor(std::chrono::milliseconds(20));
  EXPECT_EQ(signing.reports.size(), 7u);

  // A new signing keeps the confirmed signature until a clear or cancel.
  Signing next;
  ASSERT_EQ(TqStartSignPad(pad, Signing::OnEvent, &next), TQ_OK);
  Touch(0, 0, 0, 4);
  ASSERT_TRUE(WaitFor(next, 1));
  // Key type 4 reports event 3 with a blank image.
  EXPECT_EQ(next.Events(), std::vector<int32_t>{3});
  EXPECT_EQ(InkedPixels(next.reports[0].image), 0);
}

// Each trigger sends command trigger + 1 and reports event trigger before returning, so the report
// count is checked right after the call.
TEST_F(SignPadTest, TriggersSendTheCommandAndReportBeforeReturning) {
  CreateManager();
  TqSignPad pad = CreatePad();
  Signing signing;
  EXPECT_EQ(TqTriggerSignPadEvent(pad, 1), TQ_E_NOT_OPEN);
  ASSERT_EQ(TqStartSignPad(pad, Signing::OnEvent, &signing), TQ_OK);
  Touch(5000, 3000, 1024);
  ASSERT_TRUE(WaitFor(signing, 1));
  for (int32_t bad : {0, 4, -1}) EXPECT_EQ(TqTriggerSignPadEvent(pad, bad), TQ_E_BAD_ARGUMENT);

  // A failing command makes the trigger fail with TQ_E_DEVICE and report nothing.
  Control<FakeSignPad_SetCommandResultFn>("FakeSignPad_SetCommandResult")(5);
  EXPECT_EQ(TqTriggerSignPadEvent(pad, 1), TQ_E_DEVICE);
  EXPECT_EQ(signing.reports.size(), 1u);
  Control<FakeSignPad_SetCommandResultFn>("FakeSignPad_SetCommandResult")(0);

  struct Case {
    int32_t trigger;
    const char* command;
    int32_t event;
    bool blank;
  };
  const Case cases[] = {{1, "SetCmdToDevice 2", 1, true}, {2, "SetCmdToDevice 3", 2, false},
                        {3, "SetCmdToDevice 4", 3, true}};
  bool active = true;
  for (const Case& c : cases) {
    if (!active) {
      ASSERT_EQ(TqStartSignPad(pad, Signing::OnEvent, &signing), TQ_OK);
    }
    Touch(5000, 3000, 1024);
    // before is the report count once this stroke is reported; the trigger must then add exactly
    // one.
    const size_t before = signing.reports.size() + 1;
    ASSERT_TRUE(WaitFor(signing, before));
    EXPECT_EQ(TqTriggerSignPadEvent(pad, c.trigger), TQ_OK);
    ASSERT_EQ(signing.reports.size(), before + 1) << c.trigger;
    EXPECT_EQ(signing.reports.back().event, c.event);
    EXPECT_EQ(InkedPixels(signing.reports.back().image) == 0, c.blank) << c.trigger;
    EXPECT_NE(CallLog().rfind(c.command), std::string::npos);
    // Only trigger 1 (event 1, blank) leaves the signing open; after triggers 2 and 3 it is
    // started again.
    active = c.trigger == 1;
  }
  EXPECT_EQ(TqTriggerSignPadEvent(pad, 1), TQ_E_NOT_OPEN);
}

TEST_F(SignPadTest, OneSigningInTheProcess) {
  CreateManager();
  TqSignPad first = CreatePad(), second = CreatePad();
  Signing a, b;
  ASSERT_EQ(TqStartSignPad(first, Signing::OnEvent, &a), TQ_OK);
  // Only one signing may run at a time, even on another pad. A null callback is refused with
  // TQ_E_BAD_ARGUMENT, and a start from another thread with TQ_E_WRONG_THREAD.
  EXPECT_EQ(TqStartSignPad(first, Signing::OnEvent, &a), TQ_E_BUSY);
  EXPECT_EQ(TqStartSignPad(second, Signing::OnEvent, &b), TQ_E_BUSY);
  EXPECT_EQ(TqStartSignPad(second, nullptr, &b), TQ_E_BAD_ARGUMENT);
  TqResult offThread = TQ_OK;
  std::thread([&] { offThread = TqStartSignPad(second, Signing::OnEvent, &b); }).join();
  EXPECT_EQ(offThread, TQ_E_WRONG_THREAD);

  // Destroying the signing pad cancels first.
  DestroyPad(first);
  EXPECT_EQ(a.Events(), std::vector<int32_t>{3});
  EXPECT_NE(CallLog().rfind("SetCmdToDevice 4"), std::string::npos);

  // A failing start command makes TqStartSignPad return TQ_E_DEVICE.
  Control<FakeSignPad_SetCommandResultFn>("FakeSignPad_SetCommandResult")(1);
  EXPECT_EQ(TqStartSignPad(second, Signing::OnEvent, &b), TQ_E_DEVICE);
  Control<FakeSignPad_SetCommandResultFn>("FakeSignPad_SetCommandResult")(0);
  EXPECT_EQ(TqStartSignPad(second, Signing::OnEvent, &b), TQ_OK);
  DestroyPad(second);
  EXPECT_EQ(b.Events(), std::vector<int32_t>{3});
}

TEST_F(SignPadTest, ClosingWhileThePadSendsSamples) {
  CreateManager();
  // Twenty rounds race destruction against queued samples, with a 1 ms pump on every third round.
  // Afterwards the fake's handler count must be back to 0.
  for (int round = 0; round < 20; ++round) {
    TqSignPad pad = CreatePad();
    Signing signing;
    ASSERT_EQ(TqStartSignPad(pad, Signing::OnEvent, &signing), TQ_OK);
    // The cancel command fails: the pad must still end its signing.
    Control<FakeSignPad_SetCommandResultFn>("FakeSignPad_SetCommandResult")(round % 2);
    for (int i = 0; i < 30; ++i) Touch(100 * i, 50 * i, 500);
    if (round % 3 == 0) tqtest::PumpFor(std::chrono::milliseconds(1));
    DestroyPad(pad);
    Control<FakeSignPad_SetCommandResultFn>("FakeSignPad_SetCommandResult")(0);
  }
  Control<FakeSignPad_DrainFn>("FakeSignPad_Drain")();
  EXPECT_EQ(Control<FakeSignPad_HandlerCountFn>("FakeSignPad_HandlerCount")(), 0);
}

TEST_F(SignPadTest, TheCallbackMayDestroyThePad) {
  CreateManager();
  TqSignPad pad = CreatePad();
  Signing signing;
  // The callback destroys the pad from inside its own event 1 report. The destruction cancels the
  // signing, so event 3 follows event 1 before the trigger returns. DestroyPad has already removed
  // the pad from pads_.
  signing.after = [&](TqSignPad reporting, int32_t event) {
    if (event == 1) DestroyPad(reporting);
  };
  ASSERT_EQ(TqStartSignPad(pad, Signing::OnEvent, &signing), TQ_OK);
  EXPECT_EQ(TqTriggerSignPadEvent(pad, 1), TQ_OK);
  EXPECT_EQ(signing.Events(), (std::vector<int32_t>{1, 3}));
  EXPECT_TRUE(pads_.empty());
}

}  // namespace
