/*
 * Builds the per-user engine folder from the temporary folder and the user id, turns vendor
 * library names into platform paths, and sends engine log lines to the SDK log.
 */
#include "recognition/common/EngineFolders.h"

#include <unistd.h>

#include "TqBase.h"
#include "platform/KnownFolders.h"
#include "platform/Library.h"

namespace tq {

std::string EngineTempFolder() {
  const std::string folder = platform::TempFolder() + "tq-engines-" + std::to_string(getuid());
  return platform::EnsurePrivateFolder(folder) ? folder + "/" : std::string();
}

std::string EngineLibraryPath(const std::string& folder, const char* dllName) {
  return platform::LibraryFileName(folder + dllName);
}

void LogEngineMessage(const std::wstring& text) { TqWriteSdkMsg(L"Description", L"%ls", text.c_str()); }

}  // namespace tq
