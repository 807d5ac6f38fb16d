// Small utilities of the SDK: GUID texts, temporary names and folders.
#include <cerrno>
#include <climits>
#include <cwchar>
#include <sys/stat.h>
#include <unistd.h>

#include "TqBase.h"
#include "core/ExportGate.h"
#include "platform/Guid.h"
#include "platform/KnownFolders.h"
#include "platform/Text.h"

namespace tq {
namespace {

// TqGetTempName's callers hand it a buffer of this many characters.
constexpr size_t kTempNameCapacity = 512;

// The buffer must hold text.size() + 1 characters, and `length` counts the terminator too: a
// 10-character text reports 11.
void WriteText(const std::wstring& text, wchar_t* buffer, int32_t* length) {
  std::wmemcpy(buffer, text.c_str(), text.size() + 1);
  if (length) *length = static_cast<int32_t>(text.size() + 1);
}

// A path the system takes as a folder name: absolute, and every character a
// real one. Gives its UTF-8 form, or nothing.
std::optional<std::string> FolderPath(const wchar_t* path) {
  // Null or relative paths give nothing, which the callers report as a bad argument.
  if (!path || path[0] != L'/') return std::nullopt;
  std::optional<std::string> folder = platform::WideToUtf8Exact(path);
  // PATH_MAX includes the terminator, so a path of PATH_MAX bytes or more is refused here, before
  // any system call.
  if (folder && folder->size() >= PATH_MAX) return std::nullopt;
  return folder;
}

TqResult CreateFolderTree(const std::string& path) {
  struct stat info{};
  // An existing folder is success; an existing file of that name is an I/O error and is left
  // alone.
  if (stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? TQ_OK : TQ_E_IO;
  // The parent ends at the last slash before any trailing ones: for "/a/b/", the last character
  // that is not a slash is 'b' at 3, the slash before it is at 2, and the parent is "/a".
  const size_t slash = path.find_last_of('/', path.find_last_not_of('/'));
  // A slash at 0 means the parent is the root, which is never created, so the recursion stops
  // there.
  if (slash != std::string::npos && slash > 0) {
    if (TqResult r = CreateFolderTree(path.substr(0, slash))) return r;
  }
  // EEXIST counts as success, because another process may make the folder between the stat and the
  // mkdir.
  if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return TQ_OK;
  return errno == ENAMETOOLONG ? TQ_E_BAD_ARGUMENT : TQ_E_IO;
}

}  // namespace
}  // namespace tq

extern "C" {

TQAPI TqResult TqGetGuidStr(wchar_t* buffer, int32_t* length) {
  if (TqResult r = tq::Gate().Out(buffer)) return r;
  return tq::Guarded([&]() -> TqResult {
    tq::WriteText(platform::GuidText(platform::NewGuid()), buffer, length);
    return TQ_OK;
  });
}

TQAPI TqResult TqGetTempName(wchar_t* buffer, int32_t* length) {
  if (TqResult r = tq::Gate().Out(buffer)) return r;
  return tq::Guarded([&]() -> TqResult {
    const std::wstring name = platform::Utf8ToWide(platform::TempFolder()) + platform::GuidText(platform::NewGuid());
    // The name must fit the caller's 512-character buffer with its terminator; when it does not,
    // nothing is written.
    if (name.size() + 1 > tq::kTempNameCapacity) return TQ_E_IO;
    tq::WriteText(name, buffer, length);
    return TQ_OK;
  });
}

TQAPI TqResult TqCreateDir(const wchar_t* path) {
  if (TqResult r = tq::Gate().In(path)) return r;
  return tq::Guarded([&]() -> TqResult {
    const std::optional<std::string> folder = tq::FolderPath(path);
    if (!folder) return TQ_E_BAD_ARGUMENT;
    return tq::CreateFolderTree(*folder);
  });
}

TQAPI TqResult TqDeleteDir(const wchar_t* path) {
  if (TqResult r = tq::Gate().In(path)) return r;
  return tq::Guarded([&]() -> TqResult {
    const std::optional<std::string> folder = tq::FolderPath(path);
    if (!folder) return TQ_E_BAD_ARGUMENT;
    struct stat info{};
    // lstat does not follow links, so a link to a folder is not a folder here and gives an I/O
    // error.
    if (lstat(folder->c_str(), &info) != 0) return errno == ENOENT ? TQ_E_FILE_NOT_FOUND : TQ_E_IO;
    if (!S_ISDIR(info.st_mode)) return TQ_E_IO;
    // rmdir removes only an empty folder; a folder with entries gives an I/O error.
    return rmdir(folder->c_str()) == 0 ? TQ_OK : TQ_E_IO;
  });
}

}  // extern "C"
