#pragma once
// Process-wide state of the SDK that the other components read: whether it
// is initialised, where its settings file and its own library lie, and the
// library folder of each component.
#include <string>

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

// Where a component's vendor libraries lie: the key "LibPath" of the
// component's section of TqBase.ini, else the SDK's own folder. Always ends
// with '/'; the component appends its sub-folder or library file name.
std::string LibraryFolder(const wchar_t* section);

// Where TqBase.ini is looked for: beside the SDK's module when a file of that
// name is there, else <config>/Tq/Cfg/TqBase.ini (whether or not it exists).
// `moduleFolder` ends with '/'.
std::string LocateSdkIni(const std::string& moduleFolder, const std::string& configFolder);

}  // namespace tq
