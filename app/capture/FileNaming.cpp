#include "app/capture/FileNaming.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <system_error>

#include "platform/Text.h"

namespace scanner {
namespace {

class LocalClock final : public Clock {
 public:
  LocalTime Now() const override {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
            static_cast<int>(millis)};
  }
};

enum class Reserve { kMade, kTaken, kFailed };

// Creates the file only when nothing exists at the path. The save that
// follows replaces it and keeps its mode, so it is made as any new file is
// (0666 less the umask, or what the folder's default ACL gives).
Reserve CreateExclusive(const std::wstring& path) {
  const std::string name = platform::WideToUtf8(path);
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    ::close(fd);
    return Reserve::kMade;
  }
  return errno == EEXIST ? Reserve::kTaken : Reserve::kFailed;
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  if (!folder.empty() && folder.back() == L'/') return folder + name;
  return folder + L'/' + name;
}

// A name's budget in UTF-8 bytes, leaving room for a suffix and an
// extension within the usual 255.
constexpr size_t kNameBytes = 200;

}  // namespace

const Clock& SystemClock() {
  static const LocalClock clock;
  return clock;
}

std::wstring CaptureExtension(int32_t captureFormat) {
  static const wchar_t* const kExtensions[] = {L".jpg", L".bmp", L".png", L".tiff", L".pdf"};
  return captureFormat >= 0 && captureFormat <= 4 ? kExtensions[captureFormat] : L".jpg";
}

bool IsImageFile(const std::wstring& path) {
  static const wchar_t* const kExtensions[] = {L".bmp", L".dib", L".rle", L".jpg", L".jpe",
                                               L".jpeg", L".png", L".tif", L".tiff", L".gif"};
  for (const wchar_t* extension : kExtensions) {
    const size_t length = std::wcslen(extension);
    if (path.size() >= length && wcscasecmp(path.c_str() + path.size() - length, extension) == 0) return true;
  }
  return false;
}

std::wstring SafeFileName(const std::wstring& text) {
  std::wstring name = text.substr(0, text.find(L"\r\n"));
  for (wchar_t& c : name)
    if (c == L'/' || c == L'\\' || c == L'\0' || std::iswcntrl(static_cast<wint_t>(c))) c = L'_';
  // Spaces at the ends are easy to miss in a file manager.
  const size_t first = name.find_first_not_of(L' ');
  if (first == std::wstring::npos) return {};
  name = name.substr(first, name.find_last_not_of(L' ') - first + 1);
  // "." and ".." name folders, and a leading dot hides the file.
  for (wchar_t& c : name) {
    if (c != L'.') break;
    c = L'_';
  }
  // Cut whole characters until the name fits.
  while (!name.empty() && platform::WideToUtf8(name).size() > kNameBytes) name.pop_back();
  return name;
}

std::wstring ReserveFileName(const std::wstring& folder, const std::wstring& name, const std::wstring& extension) {
  for (int suffix = 0; suffix < 100000; ++suffix) {
    const std::wstring path =
        JoinPath(folder, suffix == 0 ? name + extension : name + L'_' + std::to_wstring(suffix) + extension);
    switch (CreateExclusive(path)) {
      case Reserve::kMade: return path;
      case Reserve::kTaken: continue;
      case Reserve::kFailed: return {};
    }
  }
  return {};
}

std::wstring MakeFileName(const std::wstring& folder, const std::wstring& prefix, const std::wstring& extension,
                          int32_t nameStyle, const Clock& clock) {
  if (nameStyle == kNameByCounter) {
    // Numbers above 999999 simply get more digits.
    for (int64_t n = 1; n < 100000000; ++n) {
      wchar_t digits[24];
      std::swprintf(digits, std::size(digits), L"%06lld", static_cast<long long>(n));
      const std::wstring path = JoinPath(folder, prefix + digits + extension);
      switch (CreateExclusive(path)) {
        case Reserve::kMade: return path;
        case Reserve::kTaken: continue;
        case Reserve::kFailed: return {};
      }
    }
    return {};
  }
  const LocalTime now = clock.Now();
  wchar_t stamp[40];
  std::swprintf(stamp, std::size(stamp), L"%04d%02d%02d%02d%02d%02d%03d", now.year, now.month, now.day, now.hour,
                now.minute, now.second, now.millisecond);
  return ReserveFileName(folder, prefix + stamp, extension);
}

bool MakeFolder(const std::wstring& folder, int* error) {
  std::error_code made;
  const std::filesystem::path path(platform::WideToUtf8(folder));
  std::filesystem::create_directories(path, made);
  std::error_code checked;
  if (std::filesystem::is_directory(path, checked)) return true;
  // A path whose last part is a file gives no error from the creation.
  if (error) *error = made ? made.value() : checked ? checked.value() : ENOTDIR;
  return false;
}

std::wstring SaveFolderPath(const std::wstring& savePath, const wchar_t* name) {
  std::wstring folder = savePath;
  if (folder.empty() || folder.back() != L'/') folder += L'/';
  return folder + name;
}

std::wstring SaveFolder(const std::wstring& savePath, const wchar_t* name, int* error) {
  const std::wstring folder = SaveFolderPath(savePath, name);
  if (error) *error = 0;
  MakeFolder(folder, error);
  return folder;
}

std::wstring ReserveSaveFile(const std::wstring& savePath, const wchar_t* folderName, const std::wstring& name,
                             const std::wstring& extension, int32_t nameStyle, const Clock& clock, int* error) {
  int folderError = 0;
  const std::wstring folder = SaveFolder(savePath, folderName, &folderError);
  errno = 0;
  std::wstring path = name.empty() ? MakeFileName(folder, L"", extension, nameStyle, clock)
                                   : ReserveFileName(folder, name, extension);
  // A folder that could not be made is why no file could: its reason, not
  // the missing folder that follows from it.
  *error = path.empty() && folderError != 0 ? folderError : errno;
  return path;
}

void DropReservedFile(const std::wstring& path) {
  if (!path.empty()) ::unlink(platform::WideToUtf8(path).c_str());
}

int FileMode(const std::wstring& path) {
  struct stat status {};
  if (path.empty() || ::stat(platform::WideToUtf8(path).c_str(), &status) != 0) return -1;
  return static_cast<int>(status.st_mode & 07777);
}

void RestoreFileMode(const std::wstring& path, int mode) {
  if (mode >= 0 && !path.empty()) ::chmod(platform::WideToUtf8(path).c_str(), static_cast<mode_t>(mode));
}

}  // namespace scanner
