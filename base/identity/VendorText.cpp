/*
 * Converts vendor 8-bit text to wide text with iconv, reading only up to the first zero byte
 * inside the buffer. Output is taken in 64-unit chunks. A full chunk (E2BIG) just loops again,
 * while an invalid or cut sequence adds U+FFFD and skips one byte. If iconv_open fails, the result
 * is empty.
 */
#include "identity/VendorText.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace tq {

std::wstring VendorTextToWide(const char* bytes, size_t capacity) {
  std::wstring out;
  if (!bytes) return out;
  // Stops at the first zero byte or at `capacity`, whichever comes first, so an unterminated
  // buffer is never read past its end.
  size_t left = strnlen(bytes, capacity);
  iconv_t converter = iconv_open("WCHAR_T", kVendorCodePage);
  if (converter == reinterpret_cast<iconv_t>(-1)) return out;
  char* in = const_cast<char*>(bytes);
  wchar_t chunk[64];
  while (left > 0) {
    char* target = reinterpret_cast<char*>(chunk);
    size_t room = sizeof chunk;
    const size_t done = iconv(converter, &in, &left, &target, &room);
    // Appends whatever this call produced before checking for errors, so text converted ahead of a
    // bad sequence is kept.
    out.append(chunk, (sizeof chunk - room) / sizeof(wchar_t));
    if (done != static_cast<size_t>(-1)) continue;
    // E2BIG only means the chunk filled up; the loop continues from where iconv stopped, with `in`
    // and `left` already advanced.
    if (errno == E2BIG) continue;
    // An invalid or cut sequence: mark it and go on after its first byte.
    out.push_back(L'\uFFFD');
    ++in;
    --left;
  }
  iconv_close(converter);
  return out;
}

}  // namespace tq
