/*
 * Converts text between wide strings (one wchar_t per code point), UTF-8 and UTF-16LE byte
 * strings. Each public conversion loops over its input and relies on three helpers: IsScalarValue
 * decides what is well-formed, AppendUtf8 encodes one code point, and DecodeUtf8 reads one back.
 * Ill-formed input becomes U+FFFD instead of stopping the conversion, except in WideToUtf8Exact,
 * which scans first and refuses.
 */
#include "platform/Text.h"

#include <cstdint>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Excludes the surrogate range D800 to DFFF, which UTF-8 and UTF-32 may not carry, and anything
// past the last code point.
bool IsScalarValue(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // Two bytes hold 11 bits: U+00E9 gives 0xC0|3 = C3, then 0x80|0x29 = A9.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // Callers pass only scalar values, so c >> 18 is at most 4 and the lead stays in F0 to F4.
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 sequence starting at text[i]; advances i past it (past
// the first byte only when it is ill-formed, so decoding resynchronises).
char32_t DecodeUtf8(std::string_view text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  int length;
  char32_t value, minimum;
  // The lead's high bits give the length and its low bits start the value; a lone continuation
  // byte (80 to BF) or F8 to FF falls to the else branch.
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    ++i;
    return kReplacement;
  }
  // A truncated tail such as E2 82 yields two U+FFFD: one for the lead here, then one for the lone
  // 82 on the next call.
  if (i + length > text.size()) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k < length; ++k) {
    const uint8_t next = byte(i + k);
    if ((next & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    value = (value << 6) | (next & 0x3F);
  }
  // minimum rejects overlong forms (C0 80 decodes to 0, below 0x80), and IsScalarValue rejects
  // encoded surrogates such as ED A0 80 and values past 10FFFF such as F4 90 80 80.
  if (value < minimum || !IsScalarValue(value)) {
    ++i;
    return kReplacement;
  }
  i += length;
  return value;
}

}  // namespace

std::string WideToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t w : text) {
    // On Linux wchar_t is signed, so a negative value converts to something above 0x10FFFF and is
    // replaced.
    const auto c = static_cast<char32_t>(w);
    AppendUtf8(out, IsScalarValue(c) ? c : kReplacement);
  }
  return out;
}

std::optional<std::string> WideToUtf8Exact(std::wstring_view text) {
  for (wchar_t w : text)
    if (!IsScalarValue(static_cast<char32_t>(w))) return std::nullopt;
  return WideToUtf8(text);
}

std::wstring Utf8ToWide(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) out += static_cast<wchar_t>(DecodeUtf8(text, i));
  return out;
}

std::wstring Utf16LeToWide(const void* bytes, size_t byteCount) {
  std::wstring out;
  if (!bytes) return out;
  const auto* p = static_cast<const uint8_t*>(bytes);
  const size_t units = byteCount / 2;
  out.reserve(units + 1);
  const auto unit = [&](size_t k) { return static_cast<char16_t>(p[2 * k] | (p[2 * k + 1] << 8)); };
  for (size_t k = 0; k < units; ++k) {
    const char16_t u = unit(k);
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
      const char16_t low = unit(k + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 1F600.
        out += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++k;
        continue;
      }
    }
    out += (u >= 0xD800 && u <= 0xDFFF) ? static_cast<wchar_t>(kReplacement) : static_cast<wchar_t>(u);
  }
  if (byteCount % 2) out += static_cast<wchar_t>(kReplacement);
  return out;
}

std::string WideToUtf16Le(std::wstring_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  const auto put = [&](char16_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  for (wchar_t w : text) {
    char32_t c = static_cast<char32_t>(w);
    if (!IsScalarValue(c)) c = kReplacement;
    if (c >= 0x10000) {
      c -= 0x10000;
      // The reverse of the pair above: 1F600 - 0x10000 = F600, giving D800 + 0x3D = D83D and DC00
      // + 0x200 = DE00.
      put(static_cast<char16_t>(0xD800 + (c >> 10)));
      put(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      put(static_cast<char16_t>(c));
    }
  }
  return out;
}

}  // namespace platform
