#include "platform/ProfileFile.h"

#include <algorithm>
#include <cwchar>
#include <mutex>

#include "platform/LoadedProfile.h"

namespace platform {
namespace {

// Writers in this process take turns so that two read-modify-write cycles
// never lose each other's change.
std::mutex& WriteMutex() {
  static std::mutex mutex;
  return mutex;
}

// One value, cut to the buffer with a single terminator.
uint32_t CopyValue(std::wstring_view value, wchar_t* buffer, uint32_t size) {
  const size_t count = std::min<size_t>(value.size(), size - 1);
  std::wmemcpy(buffer, value.data(), count);
  buffer[count] = L'\0';
  return static_cast<uint32_t>(count);
}

// Names, each terminated, the list ended by a second terminator.
uint32_t CopyList(const std::vector<std::wstring>& names, wchar_t* buffer, uint32_t size) {
  std::wstring list;
  for (const std::wstring& name : names) {
    list += name;
    list += L'\0';
  }
  list += L'\0';
  if (names.empty()) list += L'\0';  // an empty list is two terminators
  if (list.size() <= size) {
    std::wmemcpy(buffer, list.data(), list.size());
    return static_cast<uint32_t>(names.empty() ? 0 : list.size() - 1);
  }
  if (size < 2) {
    buffer[0] = L'\0';
    return 0;
  }
  std::wmemcpy(buffer, list.data(), size - 2);
  buffer[size - 2] = L'\0';
  buffer[size - 1] = L'\0';
  return size - 2;
}

std::wstring_view WithoutTrailingBlanks(const wchar_t* text) {
  std::wstring_view view = text ? std::wstring_view(text) : std::wstring_view();
  while (!view.empty() && (view.back() == L' ' || view.back() == L'\t')) view.remove_suffix(1);
  return view;
}

// The whole value of `key` in `section`, or the default without its
// trailing blanks when there is no such key.
std::wstring ValueOf(const ProfileDocument& document, const wchar_t* section, const wchar_t* key,
                     const wchar_t* defaultValue) {
  const int header = document.FindSection(section);
  const int entry = header < 0 ? -1 : document.FindEntry(header, key);
  if (entry < 0) return std::wstring(WithoutTrailingBlanks(defaultValue));
  return document.Lines()[entry].Value();
}

}  // namespace

uint32_t ReadProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                           wchar_t* buffer, uint32_t size, const std::string& path) {
  if (!buffer || size == 0) return 0;
  const LoadedProfile profile = LoadedProfile::Load(path);
  const ProfileDocument& document = profile.Document();
  if (!section) return CopyList(document.SectionNames(), buffer, size);
  if (!key) {
    const int header = document.FindSection(section);
    return CopyList(header < 0 ? std::vector<std::wstring>() : document.KeyNames(header), buffer, size);
  }
  return CopyValue(ValueOf(document, section, key, defaultValue), buffer, size);
}

ProfileValue ReadProfileValue(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                              uint32_t capacity, const std::string& path) {
  ProfileValue result;
  if (!section || !key || capacity == 0) return result;
  const LoadedProfile profile = LoadedProfile::Load(path);
  if (const ProfileLine* line = profile.FindEntry(section, key)) {
    result.text = line->Value();
    // The value ends at a NUL; bytes after it are no part of it.
    const std::string_view stored = line->StoredValue();
    result.undecodable = !DecodesWhole(stored.substr(0, stored.find('\0')), line->charset);
    result.undecided = line->ValueUndecided();
  } else {
    result.text = std::wstring(WithoutTrailingBlanks(defaultValue));
  }
  result.length = result.text.size();
  if (result.length > capacity - 1) {
    result.tooLong = true;
    result.text.clear();
  }
  return result;
}

namespace {

struct LeadingInteger {
  uint32_t wrapped = 0;  // modulo 2^32, as the other platform reads it
  bool fits = true;      // the number lies within the 32-bit range
};

// Optional blanks, an optional sign, decimal digits (none: 0).
LeadingInteger ScanLeadingInteger(std::wstring_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
  constexpr uint64_t kLimit = uint64_t{1} << 31;  // the magnitude of INT32_MIN
  LeadingInteger result;
  uint64_t magnitude = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    const uint32_t digit = static_cast<uint32_t>(text[i] - L'0');
    result.wrapped = result.wrapped * 10u + digit;
    if (magnitude <= kLimit) magnitude = magnitude * 10u + digit;
  }
  if (negative) result.wrapped = 0u - result.wrapped;
  result.fits = magnitude < kLimit || (negative && magnitude == kLimit);
  return result;
}

}  // namespace

int32_t ReadProfileInt(const wchar_t* section, const wchar_t* key, int32_t defaultValue, const std::string& path) {
  if (!section || !key) return defaultValue;
  const std::wstring text = ValueOf(LoadedProfile::Load(path).Document(), section, key, L"");
  if (text.empty()) return defaultValue;
  return static_cast<int32_t>(ScanLeadingInteger(text).wrapped);
}

std::optional<int32_t> ParseProfileInt(std::wstring_view text) {
  const LeadingInteger number = ScanLeadingInteger(text);
  if (!number.fits) return std::nullopt;
  return static_cast<int32_t>(number.wrapped);
}

ProfileFileState CheckProfileFile(const std::string& path) { return LoadedProfile::Load(path).State(); }

bool WriteProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* value, const std::string& path) {
  if (path.empty()) return false;
  std::lock_guard<std::mutex> lock(WriteMutex());
  LoadedProfile profile = LoadedProfile::Load(path);
  return profile.Change(section, key, value) && profile.Save();
}

}  // namespace platform
