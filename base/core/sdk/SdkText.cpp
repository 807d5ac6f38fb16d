#include "core/sdk/SdkText.h"

#include <cerrno>
#include <cstring>
#include <cwchar>

#include "platform/Text.h"

namespace tq {
namespace {

// A message this long is not a log line any more; beyond it formatting stops
// instead of growing without end.
constexpr size_t kMaxFormattedChars = size_t{1} << 24;

}  // namespace

char* WideToMultiByte(const wchar_t* text, int32_t capacity, uint32_t codePage, char* out) {
  if (!text || !out || capacity <= 0) return nullptr;
  out[0] = '\0';
  if (codePage != kCodePageSystem && codePage != kCodePageUtf8) return nullptr;
  const std::optional<std::string> bytes = platform::WideToUtf8Exact(text);
  if (!bytes || bytes->size() + 1 > static_cast<size_t>(capacity)) return nullptr;
  std::memcpy(out, bytes->c_str(), bytes->size() + 1);
  return out;
}

bool FormatWideTextV(std::wstring& out, const wchar_t* format, va_list args) {
  out.clear();
  if (!format) return false;
  std::wstring buffer(256, L'\0');
  for (;;) {
    va_list copy;
    va_copy(copy, args);
    errno = 0;
    const int written = std::vswprintf(buffer.data(), buffer.size(), format, copy);
    va_end(copy);
    if (written >= 0) {
      buffer.resize(static_cast<size_t>(written));
      out = std::move(buffer);
      return true;
    }
    // -1 means either "does not fit" or a conversion error; only the first
    // is cured by a larger buffer.
    if (errno == EILSEQ || buffer.size() >= kMaxFormattedChars) return false;
    buffer.resize(buffer.size() * 2);
  }
}

std::wstring FormatWideText(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring out;
  FormatWideTextV(out, format, args);
  va_end(args);
  return out;
}

}  // namespace tq
