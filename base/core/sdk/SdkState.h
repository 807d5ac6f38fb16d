#pragma once
// Process-wide state of the SDK that the other components read: whether it
// is initialised, where its settings file and its own library lie, and the
// library folder of each component.
#include <cstdint>
#include <string>
#include <vector>

namespace tq {

// True while the SDK is initialised (bit 0 of the flags word).
bool SdkInitialised();

// Full path (UTF-8) of TqBase.ini, for every component's settings reads;
// empty until the first TqInitSdk and again after the last TqDeinitSdk.
std::string SdkIniPath();

// Full path of the module holding the SDK (libTqBase.so, or the program
// when the SDK is linked in statically), and its folder ending with '/'.
std::string SdkModulePath();
std::string SdkModuleFolder();

// The value of `key` in `section` of the settings file at `iniPath`, for a
// reader that keeps it in `capacity` characters (terminator included). A
// value longer than that, or one whose bytes are neither UTF-8 nor GB18030
// (ProfileEncoding.h), is not used: it reads as not set, and a line of the
// log names it and says why (at once, or, while the log is not started yet,
// appended to `refusals` for the caller to log when it is), so that it is
// never cut into another name and no file or folder is made with U+FFFD in
// its name.
std::wstring ReadSdkSetting(const wchar_t* section, const wchar_t* key, uint32_t capacity,
                            const std::string& iniPath, std::vector<std::wstring>* refusals = nullptr);

// The folder in the key "LibPath" of a component's section of TqBase.ini as
// written there (UTF-8), empty when it is not set or not used (ReadSdkSetting).
std::string ConfiguredLibraryFolder(const wchar_t* section);

// Where a component's vendor libraries lie: ConfiguredLibraryFolder, else
// the SDK's own folder. Always ends with '/'; the component appends its
// sub-folder or library file name.
std::string LibraryFolder(const wchar_t* section);

// Where TqBase.ini is looked for: beside the SDK's module when a file of that
// name is there, else <config>/Tq/Cfg/TqBase.ini (whether or not it exists).
// `moduleFolder` ends with '/'.
std::string LocateSdkIni(const std::string& moduleFolder, const std::string& configFolder);

}  // namespace tq
