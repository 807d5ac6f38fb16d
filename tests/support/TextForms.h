#pragma once
// UTF-8 text in each of the byte forms a hand-edited settings file comes in,
// for tests that read and write such files.
#include <string>
#include <utility>

#include "platform/Text.h"

namespace tqtest {

enum class TextForm { kUtf8, kUtf8Marked, kUtf16Le, kUtf16Be, kUtf16LeMarked, kUtf16BeMarked };

struct NamedTextForm {
  const char* name;
  TextForm form;
};
inline constexpr NamedTextForm kTextForms[] = {
    {"UTF-8", TextForm::kUtf8},
    {"UTF-8 with a mark", TextForm::kUtf8Marked},
    {"UTF-16LE", TextForm::kUtf16Le},
    {"UTF-16BE", TextForm::kUtf16Be},
    {"UTF-16LE with a mark", TextForm::kUtf16LeMarked},
    {"UTF-16BE with a mark", TextForm::kUtf16BeMarked},
};

inline bool BigEndian(TextForm form) { return form == TextForm::kUtf16Be || form == TextForm::kUtf16BeMarked; }

inline void SwapPairs(std::string& bytes) {
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
}

inline std::string EncodeText(const std::string& utf8, TextForm form) {
  if (form == TextForm::kUtf8) return utf8;
  if (form == TextForm::kUtf8Marked) return "\xEF\xBB\xBF" + utf8;
  std::string units = platform::WideToUtf16Le(platform::Utf8ToWide(utf8));
  if (BigEndian(form)) SwapPairs(units);
  const std::string mark = form == TextForm::kUtf16LeMarked   ? "\xFF\xFE"
                           : form == TextForm::kUtf16BeMarked ? "\xFE\xFF"
                                                              : "";
  return mark + units;
}

// The UTF-8 text of bytes in `form`, read leniently: EncodeText gives the
// bytes back only when they were that form throughout.
inline std::string DecodeText(std::string bytes, TextForm form) {
  if (form == TextForm::kUtf8) return bytes;
  if (form == TextForm::kUtf8Marked) return bytes.substr(bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0);
  if (form == TextForm::kUtf16LeMarked || form == TextForm::kUtf16BeMarked) bytes.erase(0, 2);
  if (BigEndian(form)) SwapPairs(bytes);
  return platform::WideToUtf8(platform::Utf16LeToWide(bytes.data(), bytes.size()));
}

}  // namespace tqtest
