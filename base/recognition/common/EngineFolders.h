#pragma once
// Where engines are unpacked and found, and how the managers log.
#include <string>

namespace tq {

// The folder the packed engines are unpacked into: a folder of this user's
// alone (0700) inside the temporary folder, ending with '/'. Empty when no
// such folder can be had.
std::string EngineTempFolder();

// `folder` followed by a library named as the vendor names it ("Name.dll"
// becomes "libName.so"): always a full path, never left to a search.
std::string EngineLibraryPath(const std::string& folder, const char* dllName);

// One log line on channel "Description" (through the SDK log).
void LogEngineMessage(const std::wstring& text);

}  // namespace tq
