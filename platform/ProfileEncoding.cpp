#include "platform/ProfileEncoding.h"

#include <cstdint>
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

bool IsAsciiUnit(uint8_t low, uint8_t high) { return high == 0 && low >= 0x01 && low <= 0x7F; }

// The byte order in which more than half of the 16-bit units are ASCII
// characters, or kUtf8 when neither has that many. A last odd byte is not
// counted: a UTF-16 file cut by a byte still shows what it is.
ProfileEncoding UnmarkedUtf16Order(std::string_view bytes) {
  const size_t units = bytes.size() / 2;
  size_t little = 0, big = 0;
  for (size_t k = 0; k < units; ++k) {
    const auto first = static_cast<uint8_t>(bytes[2 * k]), second = static_cast<uint8_t>(bytes[2 * k + 1]);
    little += IsAsciiUnit(first, second);
    big += IsAsciiUnit(second, first);
  }
  if (little * 2 > units) return ProfileEncoding::kUtf16LeUnmarked;
  if (big * 2 > units) return ProfileEncoding::kUtf16BeUnmarked;
  return ProfileEncoding::kUtf8;
}

bool LittleEndian(ProfileEncoding encoding) {
  return encoding == ProfileEncoding::kUtf16Le || encoding == ProfileEncoding::kUtf16LeUnmarked;
}

std::string_view MarkOf(ProfileEncoding encoding) {
  if (encoding == ProfileEncoding::kUtf16Le) return kUtf16LeMark;
  if (encoding == ProfileEncoding::kUtf16Be) return kUtf16BeMark;
  return {};
}

}  // namespace

bool DecodeProfileBytes(std::string_view bytes, std::string& utf8, ProfileEncoding& encoding) {
  if (bytes.substr(0, 2) == kUtf16LeMark)
    encoding = ProfileEncoding::kUtf16Le;
  else if (bytes.substr(0, 2) == kUtf16BeMark)
    encoding = ProfileEncoding::kUtf16Be;
  else
    encoding = UnmarkedUtf16Order(bytes);
  if (encoding == ProfileEncoding::kUtf8) {
    utf8.assign(bytes);
    return true;
  }
  const std::string_view units = bytes.substr(MarkOf(encoding).size());
  const std::string little = LittleEndian(encoding) ? std::string(units) : SwapPairs(units);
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
  return std::string(MarkOf(encoding)) + (LittleEndian(encoding) ? little : SwapPairs(little));
}

}  // namespace platform
