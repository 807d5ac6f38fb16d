/*
 * Implements the reader fixture: it installs a fake machine as the device source before the SDK
 * starts and records presence reports through a static callback that receives the fixture as user
 * data. It also plugs and unplugs devices by a fake sys path. Delivery keeps owned clones of the
 * records that read callbacks deliver.
 */
#include "ReaderTestSupport.h"

namespace idtest {

void ReaderTest::SetUp() {
  // This must run before IdentityTest::SetUp so that TqInitSdk sees the fake device source.
  installed_ = std::make_unique<platform::ScopedDeviceSource>(machine_);
  IdentityTest::SetUp();
}

// Teardown runs in reverse order: the manager is destroyed before the SDK stops, and the device
// source is removed last.
void ReaderTest::TearDown() {
  if (manager_) TqDestroyIdReaderMgr(manager_);
  IdentityTest::TearDown();
  installed_.reset();
}

TqResult ReaderTest::CreateManager() { return TqCreateIdReaderMgr(&ReaderTest::OnPresence, this, &manager_); }

// `user` is the fixture passed by CreateManager. The report is recorded before the hook runs, so
// the hook sees it in presence_.
void ReaderTest::OnPresence(void*, int32_t index, int32_t event, void* user) {
  auto* test = static_cast<ReaderTest*>(user);
  test->presence_.push_back({index, event});
  if (test->onPresence_) test->onPresence_(index, event);
}

void ReaderTest::Plug(const std::string& name, const std::string& subsystem) {
  platform::DeviceInfo device;
  device.subsystem = subsystem;
  device.sysPath = "/sys/devices/fake/" + name;
  device.sysName = name;
  machine_->Plug(device);
}

// The path must be built as Plug builds sysPath, or nothing matches.
void ReaderTest::Unplug(const std::string& name) { machine_->Unplug("/sys/devices/fake/" + name); }

bool ReaderTest::WaitForPresence(size_t count) {
  return tqtest::PumpUntil([&] { return presence_.size() >= count; });
}

// Matches may overlap, because the search resumes one past each hit: "aa" in "aaa" counts 2. An
// empty line is found at every position, giving log.size() + 1.
size_t ReaderTest::Count(const std::string& log, const std::string& line) {
  size_t count = 0;
  for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
  return count;
}

Delivery::~Delivery() {
  // Delivery owns its clones and destroys each of them once here.
  for (IdInfo copy : copies) TqDestroyIdInfo(copy);
}

void Delivery::OnDetect(TqIdReader, void* user) { ++static_cast<Delivery*>(user)->detected; }

// A clone that fails is dropped, so copies counts only successful clones.
void Delivery::OnRead(TqIdReader, IdInfo info, void* user) {
  IdInfo copy = nullptr;
  if (TqCloneIdInfo(info, &copy) == TQ_OK) static_cast<Delivery*>(user)->copies.push_back(copy);
}

// "?" marks a failed lookup, so an expectation on the text shows the mismatch.
std::wstring FieldOf(IdInfo info, int32_t field) {
  const wchar_t* text = nullptr;
  if (TqGetIdInfoText(info, field, &text) != TQ_OK) return L"?";
  return text;
}

}  // namespace idtest
