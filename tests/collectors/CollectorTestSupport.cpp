/*
 * Fixture plumbing for the collector tests. SetUp puts every fake sensor library back to known
 * defaults, installs the fake machine as device source, lays symlinked libraries out with a fresh
 * TqBase.ini and initialises the SDK; TearDown undoes this in reverse, destroying the collector
 * before its manager. The static callbacks get the fixture back from the user pointer, copy what
 * they receive into presence_ or reports_, and then run the hook a test set. Script sends a list
 * of finger and empty steps to the fake of the chosen family.
 */
#include "CollectorTestSupport.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace coltest {
namespace {

// For each family: its ini section, its folder under fakes, and the library file name the family
// loads.
struct FamilyFiles {
  const char* section;
  const char* fakeFolder;
  const char* library;
};

FamilyFiles FilesOf(Family family) {
  switch (family) {
    case Family::kZv: return {"FpCollectorMgr", "zvdriver", "libzvCapacitiveDriver.so"};
    case Family::kIdFprCap: return {"FpCollectorMgr2", "idfprcap", "libID_FprCap.so"};
    case Family::kZaz: return {"FpCollectorMgr3", "zaz", "libZAZAPIt.so"};
    case Family::kZkfp: return {"FpCollectorMgr4", "zkfpcollector", "libzkfp.so"};
  }
  // Reached only by a value outside the four listed cases; it returns null names.
  return {};
}

std::string Fake(const std::string& folder, const std::string& file) {
  return tqtest::BinDir() + "/fakes/" + folder + "/" + file;
}

void ResetFakes() {
  FakeZv_Reset();
  FakeLivescan_Reset();
  FakeZaz_Reset();
  FakeZkfpReader_Reset();
  // Defaults the tests rely on: a zv version string, a 300 by 400 zkfp picture, a score of 0, no
  // start failures and a four-byte template.
  FakeZv_Version("ZV-0001");
  FakeZkfpReader_Shape(300, 400);
  FakeZkfpReader_Score(0);
  FakeZkfpReader_FailStart(0, 0, 0);
  const unsigned char tmpl[] = {1, 2, 3, 4};
  FakeZkfpReader_Template(tmpl, 4);
}

}  // namespace

void CollectorTest::SetUp() {
  ResetFakes();
  // The fake machine is installed as device source and the libraries laid out before TqInitSdk,
  // which comes last.
  installed_ = std::make_unique<platform::ScopedDeviceSource>(machine_);
  LayOut({});
  ASSERT_EQ(TqInitSdk(), TQ_OK);
}

void CollectorTest::TearDown() {
  // The collector goes before its manager, since a manager with open collectors refuses
  // destruction with TQ_E_CHILDREN_OPEN.
  if (collector_) {
    EXPECT_EQ(TqDestroyFpCollector(collector_), TQ_OK);
  }
  if (manager_) {
    EXPECT_EQ(TqDestroyFpCollectorMgr(manager_), TQ_OK);
  }
  if (matcher_) TqDestroyFpMgr(matcher_);
  TqDeinitSdk();
  // The device source is removed only after the SDK is deinitialised.
  installed_.reset();
}

// Each layout gets new folders: the loader takes a path it has loaded before
// for the library already there.
void CollectorTest::LayOut(std::initializer_list<std::pair<Family, Layout>> layouts) {
  std::map<Family, Layout> chosen;
  // Every family is present unless the caller lists it; a listed pair overrides its default.
  for (Family family : {Family::kZv, Family::kIdFprCap, Family::kZaz, Family::kZkfp}) chosen[family] = Layout::kPresent;
  for (const auto& [family, layout] : layouts) chosen[family] = layout;
  static int generation = 0;
  // A counter for the whole process: the second call writes lib2/FpCollectorMgr/ and so on, so
  // each layout gets paths the loader has not seen.
  ++generation;
  std::ostringstream ini;
  // The matcher section points at the build folder, where the real fingerprint library lies.
  ini << "[FpMgr]\nLibPath=" << tqtest::BinDir() << "/\n";
  for (const auto& [family, layout] : chosen) {
    const FamilyFiles files = FilesOf(family);
    const std::string folder =
        tqtest::TestDir() + "/lib" + std::to_string(generation) + "/" + files.section + "/";
    fs::create_directories(folder);
    // kBare links libbare.so under the family's library name, kPresent links the family's fake,
    // and kMissing leaves the folder empty.
    if (layout == Layout::kBare) fs::create_symlink(Fake("bare", "libbare.so"), folder + files.library);
    else if (layout == Layout::kPresent) fs::create_symlink(Fake(files.fakeFolder, files.library), folder + files.library);
    ini << "[" << files.section << "]\nLibPath=" << folder << "\n";
  }
  const std::string cfg = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Tq/Cfg";
  fs::create_directories(cfg);
  // The ini is written from scratch each time, dropping any sections appended by a test.
  std::ofstream(cfg + "/TqBase.ini") << ini.str();
}

TqResult CollectorTest::CreateManager(const wchar_t* classId) {
  // The new handle goes straight into manager_, and presence reports reach this fixture through
  // OnPresence.
  return TqCreateFpCollectorMgr(classId, &CollectorTest::OnPresence, this, &manager_);
}

TqFpCollector CollectorTest::CreateCollector() {
  // Always index 0; a failure is recorded as an expectation, and the (possibly null) handle is
  // still returned.
  EXPECT_EQ(TqCreateFpCollector(manager_, 0, &collector_), TQ_OK);
  return collector_;
}

TqFpMgr CollectorTest::OwnMatcher() {
  // Made once and reused by every later call; TearDown destroys it.
  if (!matcher_) {
    EXPECT_EQ(TqCreateFpMgr(TQ_CLSID_FP_MGR_OWN, &matcher_), TQ_OK);
  }
  return matcher_;
}

void CollectorTest::Plug(const std::string& subsystem) {
  platform::DeviceInfo device;
  device.subsystem = subsystem;
  // A fixed sysPath, so Unplug removes the device Plug added.
  device.sysPath = "/sys/devices/fake/sensor";
  device.sysName = "sensor";
  machine_->Plug(device);
}

void CollectorTest::Unplug() { machine_->Unplug("/sys/devices/fake/sensor"); }

bool CollectorTest::WaitForReports(size_t count) {
  // Waits with PumpUntil's default time limit; returns false if fewer reports arrive.
  return tqtest::PumpUntil([&] { return reports_.size() >= count; });
}

void CollectorTest::OnPresence(void*, int32_t index, int32_t event, void* user) {
  auto* test = static_cast<CollectorTest*>(user);
  // The manager pointer is not used; the pair is recorded before the hook runs, so a hook sees its
  // own report already in presence_.
  test->presence_.push_back({index, event});
  if (test->onPresence_) test->onPresence_(event);
}

void CollectorTest::OnBuffer(TqFpCollector, int32_t state, TqImage image, TqBuffer buffer, void* user) {
  auto* test = static_cast<CollectorTest*>(user);
  Report report{state, image != nullptr, {}};
  if (buffer) {
    unsigned char* bits = nullptr;
    uint32_t size = 0;
    TqGetBufferBits(buffer, &bits);
    TqGetBufferSize(buffer, &size);
    // The buffer's bytes are copied into the report, so the test keeps them after the callback
    // returns.
    report.buffer.assign(bits, bits + size);
  }
  test->reports_.push_back(report);
  // The hook gets the stored element, the same report the test later reads from reports_.
  if (test->onReport_) test->onReport_(test->reports_.back());
}

void CollectorTest::OnCompare(TqFpCollector, int32_t state, TqImage image, int32_t a, int32_t b, void* user) {
  auto* test = static_cast<CollectorTest*>(user);
  Report report{state, image != nullptr, {}};
  // The comma operator assigns both match flags in one statement.
  report.matchA = a, report.matchB = b;
  test->reports_.push_back(report);
  if (test->onReport_) test->onReport_(test->reports_.back());
}

void CollectorTest::OnSimilarity(TqFpCollector, int32_t state, TqImage image, double a, double b, void* user) {
  auto* test = static_cast<CollectorTest*>(user);
  Report report{state, image != nullptr, {}};
  report.similarityA = a, report.similarityB = b;
  test->reports_.push_back(report);
  if (test->onReport_) test->onReport_(test->reports_.back());
}

void Script(Family family, std::initializer_list<int> steps) {
  // Copied into a vector for a contiguous data pointer the fakes' C interface takes, with the
  // count narrowed to int.
  const std::vector<int> list(steps);
  const int count = static_cast<int>(list.size());
  switch (family) {
    case Family::kZv: FakeZv_Script(list.data(), count); break;
    case Family::kIdFprCap: FakeLivescan_Script(list.data(), count); break;
    case Family::kZaz: FakeZaz_Script(list.data(), count); break;
    case Family::kZkfp: FakeZkfpReader_Script(list.data(), count); break;
  }
}

std::vector<uint8_t> DarkBytes(size_t size, size_t dark) {
  std::vector<uint8_t> bytes(size, 200);
  // dark is clipped to size: size 4 with dark 1 gives 199, 200, 200, 200, and size 4 with dark 6
  // gives all 199.
  std::fill(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(std::min(dark, size)), 199);
  return bytes;
}

}  // namespace coltest
