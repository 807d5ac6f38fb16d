/*
 * Keeps one parsed copy of the settings file in a process-wide SharedFile, and every public call
 * holds its mutex. Current reloads that copy when the path differs, or when the copy holds no
 * unsaved change and is no longer current. Writes go through WriteValue, which saves at once
 * unless batchDepth shows an open ConfigBatch; in that case the outermost batch's destructor saves
 * instead. A failed save is logged with the text from Reason and drops the copy.
 */
#include "app/settings/ConfigFile.h"

#include <QDebug>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <system_error>

#include "platform/KnownFolders.h"
#include "platform/LoadedProfile.h"
#include "platform/Text.h"

namespace scanner {
namespace {

std::string ConfigFolderPath() { return platform::ConfigFolder() + "/Tq/Cfg"; }

// profile is empty before first use and after a failed save; batchDepth counts the live
// ConfigBatch objects.
struct SharedFile {
  std::mutex mutex;
  std::optional<platform::LoadedProfile> profile;
  int batchDepth = 0;
};

SharedFile& Shared() {
  static SharedFile file;
  return file;
}

// The file as it is now: read again when the path or the file changed, but
// not while it holds changes still to be saved.
platform::LoadedProfile& Current(SharedFile& file) {
  const std::string path = ConfigFilePath();
  // An unsaved change keeps the copy even when the file changed on disk, so pending batch writes
  // survive until they are saved.
  if (!file.profile || file.profile->Path() != path || (!file.profile->Changed() && !file.profile->IsCurrent()))
    file.profile = platform::LoadedProfile::Load(path);
  return *file.profile;
}

std::string SystemText(int error) {
  char text[256] = {};
  return strerror_r(error, text, sizeof text);
}

// The first folder of `path` that is something else, or "".
std::string NotAFolderOn(const std::string& path) {
  // Starts at index 1 so a leading '/' gives no empty prefix; for /a/b/c.ini it tests /a and then
  // /a/b, never c.ini itself. A prefix that does not stat ends the search with "".
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    struct stat info{};
    if (stat(folder.c_str(), &info) != 0) return {};
    if (!S_ISDIR(info.st_mode)) return folder;
  }
  return {};
}

std::string Bytes(uint64_t size) { return std::to_string(size) + " bytes"; }

const std::string& SizeLimit() {
  static const std::string limit = "the " + Bytes(platform::kMaxProfileBytes) + " a settings file may have";
  return limit;
}

// Why the file was not read or not written, for standard error.
std::string Reason(const platform::LoadedProfile& profile) {
  using Kind = platform::ProfileFault::Kind;
  const platform::ProfileFault& fault = profile.Fault();
  switch (fault.kind) {
    case Kind::kSystem: {
      std::string text = SystemText(fault.error);
      // ENOTDIR means some folder on the path is a file; the walk names that file when it finds
      // one.
      if (fault.error == ENOTDIR) {
        const std::string file = NotAFolderOn(profile.Path());
        if (!file.empty()) text += ": " + file + " is a file, not a folder";
      }
      return text;
    }
    case Kind::kTooLarge: return "it is " + Bytes(fault.size) + ", more than " + SizeLimit();
    case Kind::kWouldBeTooLarge: return "it would grow to " + Bytes(fault.size) + ", more than " + SizeLimit();
    case Kind::kText:
      switch (fault.text) {
        case platform::ProfileTextFault::kOddByteCount: return "UTF-16 text cut by a byte";
        case platform::ProfileTextFault::kUnpairedSurrogate: return "UTF-16 text with an unpaired surrogate";
        case platform::ProfileTextFault::kMixedEncodings: return "UTF-16 and 8-bit text mixed in one file";
        case platform::ProfileTextFault::kNone: break;
      }
      break;
    case Kind::kNone: break;
  }
  // A kNone fault or a kNone text fault falls through to here, so a path that is not a regular
  // file is still described.
  if (profile.State() == platform::ProfileFileState::kNotAFile) return "not a regular file";
  return "unknown reason";
}

void Save(SharedFile& file) {
  // With no copy, or no unsaved change in it, there is nothing to write.
  if (!file.profile || !file.profile->Changed()) return;
  std::error_code folderError;
  // A folder error is not reported here; it is reported only when Save then fails with ENOENT.
  std::filesystem::create_directories(ConfigFolderPath(), folderError);
  if (file.profile->Save()) return;
  const platform::LoadedProfile& profile = *file.profile;
  const platform::ProfileFileState state = profile.State();
  if (state == platform::ProfileFileState::kNotAFile || state == platform::ProfileFileState::kUnreadable) {
    qWarning("settings: %s was not read as a settings file and is left as it is: the settings are not saved (%s)",
             profile.Path().c_str(), Reason(profile).c_str());
  } else if (folderError && profile.Fault().kind == platform::ProfileFault::Kind::kSystem &&
             profile.Fault().error == ENOENT) {
    // The file's folder is missing because it could not be made: that is the reason.
    qWarning("settings: not written to %s: the folder %s cannot be made: %s", profile.Path().c_str(),
             ConfigFolderPath().c_str(), SystemText(folderError.value()).c_str());
  } else {
    qWarning("settings: not written to %s: %s", profile.Path().c_str(), Reason(profile).c_str());
  }
  // Dropping the copy discards the unsaved writes; the next Current loads what the file holds.
  file.profile.reset();
}

void WriteValue(const wchar_t* section, const wchar_t* key, const std::wstring& value) {
  SharedFile& file = Shared();
  std::lock_guard lock(file.mutex);
  if (!Current(file).Change(section, key, value.c_str()))
    qWarning("settings: %s/%s not written to %s", qPrintable(QString::fromWCharArray(section)),
             qPrintable(QString::fromWCharArray(key)), ConfigFilePath().c_str());
  // Inside a batch the write stays in memory until ~ConfigBatch brings the depth back to 0.
  if (file.batchDepth == 0) Save(file);
}

ConfigText Describe(const platform::ProfileLine& line, uint32_t capacity) {
  ConfigText value;
  const std::string_view stored = line.StoredValue();
  const std::wstring whole = line.Value();
  // capacity leaves room for a terminator: 260 keeps at most 259 characters. Both 0 and 1 keep
  // none, and the 0 test avoids the unsigned wrap of 0 - 1.
  value.text = whole.substr(0, capacity == 0 ? 0 : capacity - 1);
  value.cutAtNul = stored.find('\0') != std::string_view::npos;
  value.undecodable = !platform::DecodesWhole(stored, line.charset);
  value.undecided = line.ValueUndecided();
  value.stored = platform::ShowProfileBytes(stored, line.charset);
  return value;
}

// Optional blanks, an optional sign, digits, and nothing else.
bool IsWholeNumber(std::wstring_view text) {
  // Only leading spaces and tabs are skipped: " -12" passes, while "12 ", "+" and "" fail.
  const size_t start = text.find_first_not_of(L" \t");
  if (start == std::wstring_view::npos) return false;
  text.remove_prefix(start);
  if (text.front() == L'+' || text.front() == L'-') text.remove_prefix(1);
  return !text.empty() && text.find_first_not_of(L"0123456789") == std::wstring_view::npos;
}

}  // namespace

std::string ConfigFilePath() { return ConfigFolderPath() + "/TqScanner.ini"; }

platform::ProfileFileState ConfigFileState(std::string* reason) {
  SharedFile& file = Shared();
  std::lock_guard lock(file.mutex);
  const platform::LoadedProfile& profile = Current(file);
  // reason is filled only for kUnreadable and is emptied for every other state.
  if (reason) *reason = profile.State() == platform::ProfileFileState::kUnreadable ? Reason(profile) : "";
  return profile.State();
}

ConfigText ReadConfigText(const wchar_t* section, const wchar_t* key, uint32_t capacity) {
  SharedFile& file = Shared();
  std::lock_guard lock(file.mutex);
  const platform::ProfileLine* line = Current(file).FindEntry(section, key);
  return line ? Describe(*line, capacity) : ConfigText{};
}

std::wstring GetConfigString(const wchar_t* section, const wchar_t* key, const std::wstring& defaultValue,
                             uint32_t capacity) {
  std::wstring value = ReadConfigText(section, key, capacity).text;
  // An empty stored value and a missing key both give defaultValue.
  return value.empty() ? defaultValue : value;
}

ConfigInt ReadConfigInt(const wchar_t* section, const wchar_t* key) {
  ConfigInt value;
  value.read = ReadConfigText(section, key, 256);
  // whole is judged on the same text, so "300dpi" gives number 300 with whole false.
  if (!value.read.text.empty()) value.number = platform::ParseProfileInt(value.read.text);
  value.whole = IsWholeNumber(value.read.text);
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

ConfigBatch::ConfigBatch() {
  SharedFile& file = Shared();
  std::lock_guard lock(file.mutex);
  ++file.batchDepth;
}

ConfigBatch::~ConfigBatch() {
  SharedFile& file = Shared();
  std::lock_guard lock(file.mutex);
  // Nested batches only decrement; the one that reaches 0 saves once for every write made
  // meanwhile.
  if (--file.batchDepth == 0) Save(file);
}

}  // namespace scanner
