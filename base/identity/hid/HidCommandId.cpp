/*
 * Hands out HID message ids by reading an integer from an INI file in the user's config folder,
 * adding one and writing it back. A function-local mutex makes that step atomic for threads of one
 * process.
 */
#include "identity/hid/HidCommandId.h"

#include <filesystem>
#include <mutex>

#include "platform/KnownFolders.h"
#include "platform/ProfileFile.h"

namespace tq {

std::string HidCommandIdFile() { return platform::ConfigFolder() + "/Tq/Cfg/TqGlobal.ini"; }

uint16_t NextHidCommandId() {
  // Read, count and write back as one step within the process.
  static std::mutex lock;
  std::lock_guard guard(lock);
  const std::string path = HidCommandIdFile();
  const std::string folder = path.substr(0, path.rfind('/'));
  std::error_code ignored;
  // The folder is created first so the write can succeed on first use. Errors are ignored here and
  // show up as a failed write.
  std::filesystem::create_directories(folder, ignored);
  const auto stored = static_cast<uint32_t>(platform::ReadProfileInt(L"Protocal", L"HIDCmdId", 0, path));
  auto next = static_cast<uint16_t>(stored + 1);
  // The counter wraps from 65535 to 1, never to 0, because 0 is the failure result.
  if (next == 0) next = 1;
  const std::wstring text = std::to_wstring(next);
  return platform::WriteProfileString(L"Protocal", L"HIDCmdId", text.c_str(), path) ? next : 0;
}

}  // namespace tq
