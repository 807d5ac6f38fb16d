#pragma once
// 8-bit text from vendor libraries, in the system's code page, converted to
// wide text at the boundary. Vendor buffers are not trusted to be
// terminated: only the bytes inside the buffer are read.
#include <cstddef>
#include <string>

namespace tq {

// The code page vendor libraries write 8-bit text in (the system code page,
// which is UTF-8 here), as an iconv name.
inline constexpr const char* kVendorCodePage = "UTF-8";

// The text up to the first zero byte within `capacity` bytes, converted;
// bytes the code page does not allow become U+FFFD.
std::wstring VendorTextToWide(const char* bytes, size_t capacity);

}  // namespace tq
