#pragma once
// Collector tests: the fake sensor libraries laid out where the families
// load them, the real fingerprint matcher beside them, a fake machine for
// hot-plug, and recorders for what the callbacks report.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "TqBase.h"
#include "fpsensor_common/FakeSensorControls.h"
#include "platform/DeviceMonitor.h"

namespace coltest {

enum class Family { kZv, kIdFprCap, kZaz, kZkfp };
enum class Layout { kPresent, kMissing, kBare };

struct Report {
  int32_t state;
  bool hasImage;
  std::vector<uint8_t> buffer;
  int32_t matchA = 0, matchB = 0;
  double similarityA = 0, similarityB = 0;
};

class CollectorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Lays the libraries out again (before the first manager of a family).
  void LayOut(std::initializer_list<std::pair<Family, Layout>> layouts);

  TqResult CreateManager(const wchar_t* classId);
  TqFpCollector CreateCollector();
  TqFpMgr OwnMatcher();
  void Plug(const std::string& subsystem);
  void Unplug();
  bool WaitForReports(size_t count);

  static void OnPresence(void* manager, int32_t index, int32_t event, void* user);
  static void OnBuffer(TqFpCollector, int32_t state, TqImage image, TqBuffer buffer, void* user);
  static void OnCompare(TqFpCollector, int32_t state, TqImage image, int32_t a, int32_t b, void* user);
  static void OnSimilarity(TqFpCollector, int32_t state, TqImage image, double a, double b, void* user);

  std::shared_ptr<platform::FakeDeviceSource> machine_ = std::make_shared<platform::FakeDeviceSource>();
  std::unique_ptr<platform::ScopedDeviceSource> installed_;
  TqFpCollectorMgr manager_ = nullptr;
  TqFpCollector collector_ = nullptr;
  TqFpMgr matcher_ = nullptr;
  std::vector<std::pair<int32_t, int32_t>> presence_;  // (index, event)
  std::function<void(int32_t event)> onPresence_;
  std::vector<Report> reports_;
  std::function<void(const Report&)> onReport_;
};

// A finger step, an empty step.
constexpr int F = 1, E = 0;
void Script(Family family, std::initializer_list<int> steps);
// A grey picture with `dark` bytes of value 199 and the rest 200.
std::vector<uint8_t> DarkBytes(size_t size, size_t dark);

}  // namespace coltest
