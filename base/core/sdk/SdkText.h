#pragma once
// Text helpers shared by the SDK's components.
#include <cstdarg>
#include <cstdint>
#include <string>

namespace tq {

// Code pages WideToMultiByte knows; 8-bit text is UTF-8 on Linux, so the
// system code page is UTF-8 as well.
inline constexpr uint32_t kCodePageSystem = 0;
inline constexpr uint32_t kCodePageUtf8 = 65001;

// Converts the whole of `text` with its terminator into `out` (`capacity`
// bytes). Stores a 0 byte in `out` first. Gives `out`, or null when either
// pointer is null, the capacity is 0 or less, the code page is unknown, the
// text holds a value that is not a character, or the result does not fit.
char* WideToMultiByte(const wchar_t* text, int32_t capacity, uint32_t codePage, char* out);

// printf-style formatting of wide text of any length (the C library's rules:
// %ls for a wide string, %s for UTF-8 text only in a UTF-8 locale). False
// when the arguments cannot be formatted (text the locale cannot convert).
bool FormatWideTextV(std::wstring& out, const wchar_t* format, va_list args);
std::wstring FormatWideText(const wchar_t* format, ...);

}  // namespace tq
