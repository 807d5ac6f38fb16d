#pragma once
// Reader tests: the SDK with the fake libraries laid out, a fake machine for
// hot-plug, and recorders for what the callbacks report.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CardFixtures.h"
#include "IdentityTestSupport.h"
#include "platform/DeviceMonitor.h"
#include "support/TestEnv.h"

namespace idtest {

struct PresenceEvent {
  int32_t index;
  int32_t event;
};

class ReaderTest : public IdentityTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates the manager; the presence reports go to presence_.
  TqResult CreateManager();
  // Plugs and unplugs a device of the subsystem on the fake machine.
  void Plug(const std::string& name, const std::string& subsystem = "usb");
  void Unplug(const std::string& name);
  // Pumps events until `count` presence reports arrived.
  bool WaitForPresence(size_t count);
  // Pumps events until the call log of a fake shows `line` at least `times`
  // times more than it did when `since` was taken.
  static size_t Count(const std::string& log, const std::string& line);

  static void OnPresence(void* manager, int32_t index, int32_t event, void* user);

  std::shared_ptr<platform::FakeDeviceSource> machine_ = std::make_shared<platform::FakeDeviceSource>();
  std::unique_ptr<platform::ScopedDeviceSource> installed_;
  TqIdReaderMgr manager_ = nullptr;
  std::vector<PresenceEvent> presence_;
  // Runs inside the presence callback, after the report was recorded.
  std::function<void(int32_t index, int32_t event)> onPresence_;
};

// Collects what a reader's callbacks deliver.
struct Delivery {
  int detected = 0;
  std::vector<IdInfo> copies;  // clones of the records read
  ~Delivery();
  static void OnDetect(TqIdReader reader, void* user);
  static void OnRead(TqIdReader reader, IdInfo info, void* user);
};

std::wstring FieldOf(IdInfo info, int32_t field);

}  // namespace idtest
