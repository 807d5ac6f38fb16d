// Start-up and shut-down of the SDK. Calls are counted: only the first
// TqInitSdk and the last TqDeinitSdk do the work.
#include <atomic>
#include <filesystem>
#include <mutex>

#include "TqBase.h"
#include "core/ExportGate.h"
#include "core/sdk/SdkLog.h"
#include "core/sdk/SdkState.h"
#include "platform/CrashHandler.h"
#include "platform/KnownFolders.h"
#include "platform/Library.h"
#include "platform/Text.h"

namespace tq {
namespace {

// The settings reads give DumpPathName a buffer of this many characters.
constexpr uint32_t kDumpPathCapacity = 512;

std::mutex g_lifecycleMutex;  // init and deinit never overlap
int g_initCount = 0;
std::atomic<uint32_t> g_flags{0};

std::mutex g_iniMutex;
std::string g_iniPath;

void SetIniPath(std::string path) {
  std::lock_guard<std::mutex> lock(g_iniMutex);
  g_iniPath = std::move(path);
}

// Why a library loaded at first use (libtiff, libudev, ...) could not be
// loaded: a line of the log, as that work then fails.
void LogLibraryFailure(const std::string& text) {
  try {
    WriteSdkLogLine(L"Description", platform::Utf8ToWide(text).c_str());
  } catch (const std::exception&) {
  }
}

void StartUp() {
  SetIniPath(LocateSdkIni(SdkModuleFolder(), platform::ConfigFolder()));
  const std::string ini = SdkIniPath();
  StartSdkLog(ini);
  // The crash handler gets its report path now: it must not read settings
  // while the process is dying. The log is up first, to name a path that
  // is not used (ReadSdkSetting).
  const std::wstring dump = ReadSdkSetting(L"Sdk", L"DumpPathName", kDumpPathCapacity, ini);
  platform::InstallCrashHandler(platform::WideToUtf8(dump));
  platform::SetLibraryFailureSink(LogLibraryFailure);
  std::error_code ignored;
  std::filesystem::create_directories(platform::TempFolder(), ignored);
  g_flags.store(1u, std::memory_order_release);
  WriteSdkLogLine(L"Description", L"SDK初始化");
}

void ShutDown() {
  WriteSdkLogLine(L"Description", L"SDK反初始化");
  g_flags.store(0u, std::memory_order_release);
  StopSdkLog();
  platform::RemoveCrashHandler();
  SetIniPath({});
}

}  // namespace

bool SdkInitialised() { return (g_flags.load(std::memory_order_acquire) & 1u) != 0; }

std::string SdkIniPath() {
  std::lock_guard<std::mutex> lock(g_iniMutex);
  return g_iniPath;
}

}  // namespace tq

extern "C" {

TQAPI TqResult TqInitSdk(void) {
  // Counted only once the start-up is through: one cut short by low memory
  // leaves the SDK uninitialised, and the next call starts it up again.
  return tq::Guarded([] {
    std::lock_guard<std::mutex> lock(tq::g_lifecycleMutex);
    if (tq::g_initCount == 0) tq::StartUp();
    ++tq::g_initCount;
    return TQ_OK;
  });
}

TQAPI TqResult TqDeinitSdk(void) {
  return tq::Guarded([] {
    std::lock_guard<std::mutex> lock(tq::g_lifecycleMutex);
    // An unmatched call is ignored: letting the count go below 0 would make
    // the next TqInitSdk skip the start-up.
    if (tq::g_initCount == 0) return TQ_OK;
    if (--tq::g_initCount == 0) tq::ShutDown();
    return TQ_OK;
  });
}

TQAPI TqResult TqGetSdkCfgInfo(TqSdkCfgInfo* flags) {
  if (!flags) return TQ_E_BAD_ARGUMENT;
  *flags = tq::g_flags.load(std::memory_order_acquire);
  return TQ_OK;
}

}  // extern "C"
