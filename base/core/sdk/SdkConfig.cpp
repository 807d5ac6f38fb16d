// Where the SDK finds its settings file and the components their libraries.
#include <sys/stat.h>

#include "TqBase.h"
#include "core/sdk/SdkLog.h"
#include "core/sdk/SdkState.h"
#include "platform/ModulePath.h"
#include "platform/ProfileEncoding.h"
#include "platform/ProfileFile.h"
#include "platform/Text.h"

namespace tq {
namespace {

// The settings reads give LibPath a buffer of this many characters.
constexpr uint32_t kLibPathCapacity = 260;

}  // namespace

std::string SdkModulePath() { return platform::ModulePathOf(reinterpret_cast<const void*>(&TqInitSdk)); }

std::string SdkModuleFolder() { return platform::FolderOf(SdkModulePath()); }

std::string LocateSdkIni(const std::string& moduleFolder, const std::string& configFolder) {
  const std::string beside = moduleFolder + "TqBase.ini";
  // Only a regular file counts: a folder, named pipe or device of that name
  // is no settings file.
  struct stat info{};
  if (stat(beside.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return beside;
  return configFolder + "/Tq/Cfg/TqBase.ini";
}

std::wstring ReadSdkSetting(const wchar_t* section, const wchar_t* key, uint32_t capacity,
                            const std::string& iniPath, std::vector<std::wstring>* refusals) {
  const platform::ProfileValue value = platform::ReadProfileValue(section, key, L"", capacity, iniPath);
  std::wstring why;
  if (value.tooLong)
    why = L"its " + std::to_wstring(value.length) + L" characters are more than the " +
          std::to_wstring(capacity - 1) + L" it may have";
  else if (value.undecodable)
    // Read as it is, it would name a file or folder with U+FFFD in it.
    why = platform::Gb18030Available() ? L"its bytes are neither valid UTF-8 nor GB18030"
                                       : L"its bytes are not valid UTF-8";
  else if (value.undecided)
    // Read in the file's charset, it may name another file or folder.
    why = L"its bytes are valid both as UTF-8 and as GB18030 and do not tell which";
  else
    return value.text;
  const std::wstring line = L"Setting " + std::wstring(key) + L" of section " + section + L" in " +
                            platform::Utf8ToWide(iniPath) + L" not used: " + why;
  if (refusals)
    refusals->push_back(line);
  else
    WriteSdkLogLine(L"Description", line.c_str());
  return {};
}

std::string ConfiguredLibraryFolder(const wchar_t* section) {
  if (!section) return {};
  return platform::WideToUtf8(ReadSdkSetting(section, L"LibPath", kLibPathCapacity, SdkIniPath()));
}

std::string LibraryFolder(const wchar_t* section) {
  std::string folder = ConfiguredLibraryFolder(section);
  if (folder.empty()) return SdkModuleFolder();
  // Files written for the other platform end the folder with a separator;
  // one written by hand here may not, and would otherwise glue the folder
  // and the library's file name together.
  if (folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace tq
