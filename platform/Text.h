#pragma once
// Text conversions at the boundaries of the suite. Wide text is wchar_t
// (UTF-32 on Linux); 8-bit text is UTF-8; devices, files and vendor records
// that hold UTF-16LE bytes are converted where they are read or written.
//
// Ill-formed input (a stray byte, a lone surrogate, a value beyond U+10FFFF)
// becomes U+FFFD in the lenient forms; the exact forms refuse it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

std::string WideToUtf8(std::wstring_view text);
// Nothing when the text holds a value that is not a Unicode scalar value.
std::optional<std::string> WideToUtf8Exact(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view text);

// UTF-16LE bytes (no byte-order mark is expected or removed). An odd last
// byte is ill-formed.
std::wstring Utf16LeToWide(const void* bytes, size_t byteCount);
// The text as UTF-16LE bytes, without a terminator.
std::string WideToUtf16Le(std::wstring_view text);

}  // namespace platform
