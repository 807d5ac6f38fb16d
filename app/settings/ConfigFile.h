#pragma once
// The program's settings file, <config>/Tq/Cfg/TqScanner.ini, read and
// written a value at a time. Nothing is cached: every call finds the file
// anew, so a change made by hand between two calls is seen by the second.
#include <cstdint>
#include <optional>
#include <string>

namespace scanner {

// Full path of the settings file.
std::string ConfigFilePath();

// The value, at most `capacity` - 1 characters; an empty value or a missing
// key gives `defaultValue`.
std::wstring GetConfigString(const wchar_t* section, const wchar_t* key, const std::wstring& defaultValue,
                             uint32_t capacity = 260);
// An integer key as the file holds it: `text` as read (empty when missing),
// `number` the integer at its start ("300dpi" is 300), nothing when the text
// is empty or the number lies beyond the 32-bit range, which is out of range
// for every key rather than taken modulo 2^32.
struct ConfigInt {
  std::wstring text;
  std::optional<int32_t> number;
};
ConfigInt ReadConfigInt(const wchar_t* section, const wchar_t* key);
// The number of ReadConfigInt, else `defaultValue`.
int32_t GetConfigInt(const wchar_t* section, const wchar_t* key, int32_t defaultValue);

// Create the folder (every missing level) and write the value. A write that
// fails is logged and otherwise ignored: the program goes on with the values
// it holds.
void SetConfigString(const wchar_t* section, const wchar_t* key, const std::wstring& value);
void SetConfigInt(const wchar_t* section, const wchar_t* key, int32_t value);

}  // namespace scanner
