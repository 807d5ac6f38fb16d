#include "app/settings/ConfigFile.h"

#include <QDebug>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/KnownFolders.h"
#include "platform/ProfileFile.h"

namespace scanner {
namespace {

std::string ConfigFolderPath() { return platform::ConfigFolder() + "/Tq/Cfg"; }

void WriteValue(const wchar_t* section, const wchar_t* key, const std::wstring& value) {
  std::error_code error;
  std::filesystem::create_directories(ConfigFolderPath(), error);
  if (!platform::WriteProfileString(section, key, value.c_str(), ConfigFilePath()))
    qWarning("settings: %s/%s not written to %s", qPrintable(QString::fromWCharArray(section)),
             qPrintable(QString::fromWCharArray(key)), ConfigFilePath().c_str());
}

}  // namespace

std::string ConfigFilePath() { return ConfigFolderPath() + "/TqScanner.ini"; }

std::wstring GetConfigString(const wchar_t* section, const wchar_t* key, const std::wstring& defaultValue,
                             uint32_t capacity) {
  std::wstring value = platform::ReadProfileValue(section, key, L"", capacity, ConfigFilePath());
  return value.empty() ? defaultValue : value;
}

ConfigInt ReadConfigInt(const wchar_t* section, const wchar_t* key) {
  ConfigInt value;
  value.text = platform::ReadProfileValue(section, key, L"", 256, ConfigFilePath());
  if (!value.text.empty()) value.number = platform::ParseProfileInt(value.text);
  return value;
}

int32_t GetConfigInt(const wchar_t* section, const wchar_t* key, int32_t defaultValue) {
  return ReadConfigInt(section, key).number.value_or(defaultValue);
}

void SetConfigString(const wchar_t* section, const wchar_t* key, const std::wstring& value) {
  WriteValue(section, key, value);
}

void SetConfigInt(const wchar_t* section, const wchar_t* key, int32_t value) {
  WriteValue(section, key, std::to_wstring(value));
}

}  // namespace scanner
