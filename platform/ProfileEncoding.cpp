#include "platform/ProfileEncoding.h"

#include <utility>

#include "platform/Text.h"

namespace platform {
namespace {

constexpr std::string_view kUtf16LeMark("\xFF\xFE", 2);
constexpr std::string_view kUtf16BeMark("\xFE\xFF", 2);

std::string SwapPairs(std::string_view bytes) {
  std::string swapped(bytes);
  for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
  return swapped;
}

}  // namespace

bool DecodeProfileBytes(std::string_view bytes, std::string& utf8, ProfileEncoding& encoding) {
  if (bytes.substr(0, 2) == kUtf16LeMark)
    encoding = ProfileEncoding::kUtf16Le;
  else if (bytes.substr(0, 2) == kUtf16BeMark)
    encoding = ProfileEncoding::kUtf16Be;
  else {
    encoding = ProfileEncoding::kUtf8;
    utf8.assign(bytes);
    return true;
  }
  const std::string little =
      encoding == ProfileEncoding::kUtf16Le ? std::string(bytes.substr(2)) : SwapPairs(bytes.substr(2));
  const std::wstring text = Utf16LeToWide(little.data(), little.size());
  // The conversion is lenient; what does not come back byte for byte was
  // ill-formed and would be damaged by a write.
  if (WideToUtf16Le(text) != little) return false;
  utf8 = WideToUtf8(text);
  return true;
}

std::string EncodeProfileBytes(std::string_view utf8, ProfileEncoding encoding) {
  if (encoding == ProfileEncoding::kUtf8) return std::string(utf8);
  const std::string little = WideToUtf16Le(Utf8ToWide(utf8));
  if (encoding == ProfileEncoding::kUtf16Le) return std::string(kUtf16LeMark) + little;
  return std::string(kUtf16BeMark) + SwapPairs(little);
}

}  // namespace platform
