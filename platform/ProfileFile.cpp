#include "platform/ProfileFile.h"

#include <cerrno>
#include <cwchar>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/ProfileDocument.h"
#include "platform/ProfileEncoding.h"
#include "platform/Text.h"

namespace platform {
namespace {

// Settings files are small; anything beyond this is not one.
constexpr off_t kMaxProfileBytes = 16 << 20;

// Writers in this process take turns so that two read-modify-write cycles
// never lose each other's change.
std::mutex& WriteMutex() {
  static std::mutex mutex;
  return mutex;
}

// Reads the whole file as UTF-8 text and tells the form it was stored in.
// The file is opened without blocking, so a named pipe or a device put where
// the settings file belongs cannot stop the reader; anything but a regular
// file is no settings file.
ProfileFileState ReadWholeFile(const std::string& path, std::string& text, ProfileEncoding& encoding) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? ProfileFileState::kMissing : ProfileFileState::kUnreadable;
  struct stat info{};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return ProfileFileState::kNotAFile;
  }
  bool ok = info.st_size <= kMaxProfileBytes;
  std::string bytes;
  if (ok) {
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = false;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    bytes.resize(done);
  }
  close(fd);
  if (!ok || !DecodeProfileBytes(bytes, text, encoding)) return ProfileFileState::kUnreadable;
  return ProfileFileState::kReadable;
}

ProfileDocument Load(const std::string& path) {
  std::string text;
  ProfileEncoding encoding = ProfileEncoding::kUtf8;
  if (ReadWholeFile(path, text, encoding) != ProfileFileState::kReadable) return {};
  return ProfileDocument::Parse(text);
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

bool HasLineBreak(std::wstring_view text) { return text.find_first_of(L"\r\n") != std::wstring_view::npos; }

bool WritableSectionName(std::wstring_view name) {
  return !HasLineBreak(name) && name.find(L']') == std::wstring_view::npos;
}

// A key that would read back as something else (a header, a comment, a key
// with a different name) is not written.
bool WritableKey(std::wstring_view key) {
  const size_t first = key.find_first_not_of(L" \t");
  if (first == std::wstring_view::npos || key[first] == L'[' || key[first] == L';') return false;
  return !HasLineBreak(key) && key.find(L'=') == std::wstring_view::npos;
}

}  // namespace

uint32_t ReadProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                           wchar_t* buffer, uint32_t size, const std::string& path) {
  if (!buffer || size == 0) return 0;
  const ProfileDocument document = Load(path);
  if (!section) return CopyList(document.SectionNames(), buffer, size);
  const int header = document.FindSection(section);
  if (!key) return CopyList(header < 0 ? std::vector<std::wstring>() : document.KeyNames(header), buffer, size);
  const int entry = header < 0 ? -1 : document.FindEntry(header, key);
  if (entry < 0) return CopyValue(WithoutTrailingBlanks(defaultValue), buffer, size);
  return CopyValue(document.Lines()[entry].value, buffer, size);
}

std::wstring ReadProfileValue(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                              uint32_t capacity, const std::string& path) {
  if (capacity == 0) return {};
  std::wstring buffer(capacity, L'\0');
  const uint32_t length = ReadProfileString(section, key, defaultValue, buffer.data(), capacity, path);
  buffer.resize(length);
  return buffer;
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
  const std::wstring text = ReadProfileValue(section, key, L"", 256, path);
  if (text.empty()) return defaultValue;
  return static_cast<int32_t>(ScanLeadingInteger(text).wrapped);
}

std::optional<int32_t> ParseProfileInt(std::wstring_view text) {
  const LeadingInteger number = ScanLeadingInteger(text);
  if (!number.fits) return std::nullopt;
  return static_cast<int32_t>(number.wrapped);
}

ProfileFileState CheckProfileFile(const std::string& path) {
  std::string text;
  ProfileEncoding encoding = ProfileEncoding::kUtf8;
  return ReadWholeFile(path, text, encoding);
}

bool WriteProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* value, const std::string& path) {
  if (!section || path.empty()) return false;
  const std::wstring_view sectionName(section);
  if (!WritableSectionName(sectionName) || (key && !WritableKey(key)) || (value && HasLineBreak(value))) return false;

  std::lock_guard<std::mutex> lock(WriteMutex());
  std::string original;
  ProfileEncoding encoding = ProfileEncoding::kUtf8;
  const ProfileFileState read = ReadWholeFile(path, original, encoding);
  // Something that is not a settings file, or one that cannot be read whole,
  // is left alone rather than replaced by a file holding only the new key.
  if (read != ProfileFileState::kReadable && read != ProfileFileState::kMissing) return false;
  ProfileDocument document = ProfileDocument::Parse(original);
  if (!key)
    document.RemoveSection(sectionName);
  else if (!value)
    document.RemoveEntry(sectionName, key);
  else
    document.SetEntry(sectionName, key, value);
  const std::string bytes = document.Serialize();
  const bool removal = !key || !value;
  if (removal && (read == ProfileFileState::kMissing || bytes == ProfileDocument::Parse(original).Serialize()))
    return true;  // nothing to remove
  const std::string stored = EncodeProfileBytes(bytes, encoding);
  return WriteFileAtomically(path, stored.data(), stored.size());
}

}  // namespace platform
