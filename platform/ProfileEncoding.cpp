#include "platform/ProfileEncoding.h"

#include <cstdint>
#include <utility>

#include "platform/Text.h"

namespace platform {
namespace {

constexpr std::string_view kUtf16LeMark("\xFF\xFE", 2);
constexpr std::string_view kUtf16BeMark("\xFE\xFF", 2);
constexpr std::string_view kUtf8Mark("\xEF\xBB\xBF", 3);

std::string SwapPairs(std::string_view bytes) {
  std::string swapped(bytes);
  for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
  return swapped;
}

// The bytes seen as a run of code units: bytes, or 16-bit units in one byte
// order (a last odd byte left out).
struct Reading {
  std::string_view bytes;
  size_t width;  // 1 or 2
  bool bigEndian;

  size_t size() const { return bytes.size() / width; }
  uint32_t operator[](size_t i) const {
    if (width == 1) return static_cast<uint8_t>(bytes[i]);
    const uint32_t first = static_cast<uint8_t>(bytes[2 * i]), second = static_cast<uint8_t>(bytes[2 * i + 1]);
    return bigEndian ? (first << 8 | second) : (second << 8 | first);
  }
};

bool IsBlankUnit(uint32_t unit) { return unit == ' ' || unit == '\t'; }

bool IsUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                         : 0;
    if (length == 0 || i + length > bytes.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<uint8_t>(bytes[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

// Whether units [begin, end) (a line without its LF) are a section header
// or an entry with an ASCII key, with no zero unit anywhere, and, read as
// bytes, UTF-8 throughout: what a settings file's lines are in the form it
// was written in, and what the same bytes read in another form are not.
bool IsIniLine(const Reading& reading, size_t begin, size_t end) {
  while (begin < end && IsBlankUnit(reading[begin])) ++begin;
  while (end > begin && (IsBlankUnit(reading[end - 1]) || reading[end - 1] == '\r')) --end;
  if (begin == end) return false;
  for (size_t i = begin; i < end; ++i)
    if (reading[i] == 0) return false;
  if (reading.width == 1 && !IsUtf8(reading.bytes.substr(begin, end - begin))) return false;
  if (reading[begin] == '[') return end - begin >= 2 && reading[end - 1] == ']';
  if (reading[begin] == ';') return false;
  size_t keyEnd = begin;
  while (keyEnd < end && reading[keyEnd] != '=') ++keyEnd;
  if (keyEnd == end) return false;
  while (keyEnd > begin && IsBlankUnit(reading[keyEnd - 1])) --keyEnd;
  if (keyEnd == begin) return false;
  for (size_t i = begin; i < keyEnd; ++i)
    if (!IsBlankUnit(reading[i]) && (reading[i] < 0x21 || reading[i] > 0x7E)) return false;
  return true;
}

// Whether any line of the reading is an ini line.
bool ShowsIniLines(const Reading& reading) {
  const size_t count = reading.size();
  for (size_t begin = 0; begin < count;) {
    size_t end = begin;
    while (end < count && reading[end] != '\n') ++end;
    if (IsIniLine(reading, begin, end)) return true;
    begin = end + 1;
  }
  return false;
}

bool IsAsciiUnit(uint32_t unit) { return unit >= 0x01 && unit <= 0x7F; }

// The byte order in which more than half of the 16-bit units are ASCII
// characters, or kUtf8 when neither has that many.
ProfileEncoding MostlyAsciiOrder(std::string_view bytes) {
  const Reading little{bytes, 2, false}, big{bytes, 2, true};
  const size_t units = little.size();
  size_t inLittle = 0, inBig = 0;
  for (size_t k = 0; k < units; ++k) {
    inLittle += IsAsciiUnit(little[k]);
    inBig += IsAsciiUnit(big[k]);
  }
  if (inLittle * 2 > units) return ProfileEncoding::kUtf16LeUnmarked;
  if (inBig * 2 > units) return ProfileEncoding::kUtf16BeUnmarked;
  return ProfileEncoding::kUtf8;
}

// The form of a file without a UTF-16 byte-order mark (see the header);
// false when its ini lines show in more than one.
bool UnmarkedForm(std::string_view bytes, ProfileEncoding& encoding) {
  const std::string_view text = bytes.substr(0, 3) == kUtf8Mark ? bytes.substr(3) : bytes;
  // Every bracket, '=' and ASCII unit of UTF-16 has a zero byte: bytes
  // without one (any UTF-8 file without a NUL) are not looked at as UTF-16.
  if (bytes.find('\0') == std::string_view::npos) {
    encoding = ProfileEncoding::kUtf8;
    return true;
  }
  const bool utf8 = ShowsIniLines({text, 1, false});
  const bool little = ShowsIniLines({bytes, 2, false});
  const bool big = ShowsIniLines({bytes, 2, true});
  if (utf8 + little + big > 1) return false;
  encoding = little ? ProfileEncoding::kUtf16LeUnmarked
             : big  ? ProfileEncoding::kUtf16BeUnmarked
             : utf8 ? ProfileEncoding::kUtf8
                    : MostlyAsciiOrder(bytes);
  return true;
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

ProfileTextFault DecodeProfileBytes(std::string_view bytes, std::string& utf8, ProfileEncoding& encoding) {
  if (bytes.substr(0, 2) == kUtf16LeMark)
    encoding = ProfileEncoding::kUtf16Le;
  else if (bytes.substr(0, 2) == kUtf16BeMark)
    encoding = ProfileEncoding::kUtf16Be;
  else if (!UnmarkedForm(bytes, encoding))
    return ProfileTextFault::kMixedEncodings;
  if (encoding == ProfileEncoding::kUtf8) {
    utf8.assign(bytes);
    return ProfileTextFault::kNone;
  }
  const std::string_view units = bytes.substr(MarkOf(encoding).size());
  if (units.size() % 2 != 0) return ProfileTextFault::kOddByteCount;
  const std::string little = LittleEndian(encoding) ? std::string(units) : SwapPairs(units);
  const std::wstring text = Utf16LeToWide(little.data(), little.size());
  // The conversion is lenient; what does not come back byte for byte was
  // ill-formed and would be damaged by a write.
  if (WideToUtf16Le(text) != little) return ProfileTextFault::kUnpairedSurrogate;
  utf8 = WideToUtf8(text);
  return ProfileTextFault::kNone;
}

std::string EncodeProfileBytes(std::string_view utf8, ProfileEncoding encoding) {
  if (encoding == ProfileEncoding::kUtf8) return std::string(utf8);
  const std::string little = WideToUtf16Le(Utf8ToWide(utf8));
  return std::string(MarkOf(encoding)) + (LittleEndian(encoding) ? little : SwapPairs(little));
}

}  // namespace platform
