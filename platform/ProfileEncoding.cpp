#include "platform/ProfileEncoding.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cwchar>
#include <iconv.h>
#include <iterator>
#include <optional>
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

// Well-formed UTF-8: no overlong form, no surrogate, nothing beyond U+10FFFF.
bool IsUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    const size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4                                  ? 4
                                                                                          : 0;
    if (length == 0 || i + length > bytes.size()) return false;
    // The second byte's range narrows after E0, ED, F0 and F4 (Unicode's table of well-formed sequences).
    const auto second = static_cast<uint8_t>(bytes[i + 1]);
    const uint8_t low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const uint8_t high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (second < low || second > high) return false;
    for (size_t k = 2; k < length; ++k)
      if ((static_cast<uint8_t>(bytes[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

bool IsLineEnd(uint32_t unit) { return unit == '\n' || unit == '\r'; }

// Whether units [begin, end) (a line without its end) are a section header
// or an entry with an ASCII key, with no zero unit anywhere, and, read as
// bytes, UTF-8 throughout: what a settings file's lines are in the form it
// was written in, and what the same bytes read in another form are not.
bool IsIniLine(const Reading& reading, size_t begin, size_t end) {
  while (begin < end && IsBlankUnit(reading[begin])) ++begin;
  while (end > begin && IsBlankUnit(reading[end - 1])) --end;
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
    while (end < count && !IsLineEnd(reading[end])) ++end;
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

constexpr char32_t kReplacement = 0xFFFD;

// GB18030 through the C library's converter. A converter carries state from
// call to call, so each thread has its own.
class Gb18030 {
 public:
  static Gb18030& ForThisThread() {
    thread_local Gb18030 converter;
    return converter;
  }
  bool Available() const { return decoder_ != kClosed && encoder_ != kClosed; }

  // The character that the bytes of one character (by the structure, see
  // CharacterLength) stand for, or nothing when GB18030 maps none to them.
  std::optional<char32_t> Decode(std::string_view character) {
    char out[8];
    if (Convert(decoder_, character, out, sizeof out) != 4) return std::nullopt;
    const auto byte = [&](int k) { return static_cast<char32_t>(static_cast<uint8_t>(out[k])); };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
  }

  // The bytes of one Unicode scalar value; empty when it cannot be had.
  std::string Encode(char32_t value) {
    const char in[4] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF),
                        static_cast<char>(value >> 16 & 0xFF), static_cast<char>(value >> 24 & 0xFF)};
    char out[8];
    const size_t length = Convert(encoder_, std::string_view(in, sizeof in), out, sizeof out);
    return std::string(out, length);
  }

  // Whether every byte belongs to a character GB18030 maps: one pass of the
  // converter, as a line of a large file is judged whole.
  bool ConvertsWhole(std::string_view bytes) {
    if (decoder_ == kClosed) return false;
    iconv(decoder_, nullptr, nullptr, nullptr, nullptr);
    char* from = const_cast<char*>(bytes.data());
    size_t fromLeft = bytes.size();
    char out[1024];
    while (fromLeft != 0) {
      char* to = out;
      size_t toLeft = sizeof out;
      if (iconv(decoder_, &from, &fromLeft, &to, &toLeft) == static_cast<size_t>(-1) && errno != E2BIG) return false;
    }
    return true;
  }

  Gb18030(const Gb18030&) = delete;
  Gb18030& operator=(const Gb18030&) = delete;

 private:
  static inline const iconv_t kClosed = reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1));

  Gb18030() : decoder_(iconv_open("UTF-32LE", "GB18030")), encoder_(iconv_open("GB18030", "UTF-32LE")) {}
  ~Gb18030() {
    if (decoder_ != kClosed) iconv_close(decoder_);
    if (encoder_ != kClosed) iconv_close(encoder_);
  }

  // The bytes written, 0 unless all of `in` was converted.
  static size_t Convert(iconv_t converter, std::string_view in, char* out, size_t capacity) {
    if (converter == kClosed) return 0;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char* from = const_cast<char*>(in.data());
    size_t fromLeft = in.size();
    char* to = out;
    size_t toLeft = capacity;
    if (iconv(converter, &from, &fromLeft, &to, &toLeft) == static_cast<size_t>(-1) || fromLeft != 0) return 0;
    return capacity - toLeft;
  }

  iconv_t decoder_;
  iconv_t encoder_;
};

bool InRange(uint8_t byte, uint8_t low, uint8_t high) { return byte >= low && byte <= high; }

// The length of the character that begins at bytes[at] by the structure of
// the charset, or 0 when none begins there. A GB18030 character is one byte
// below 0x80, or a lead byte 0x81..0xFE with a second byte 0x40..0x7E or
// 0x80..0xFE, or with a digit, a byte 0x81..0xFE and a digit.
size_t CharacterLength(std::string_view bytes, size_t at, ProfileCharset charset) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(bytes[at + k]); };
  const size_t left = bytes.size() - at;
  if (byte(0) < 0x80) return 1;
  if (charset == ProfileCharset::kGb18030) {
    if (!InRange(byte(0), 0x81, 0xFE) || left < 2) return 0;
    if (InRange(byte(1), 0x40, 0x7E) || InRange(byte(1), 0x80, 0xFE)) return 2;
    if (left >= 4 && InRange(byte(1), 0x30, 0x39) && InRange(byte(2), 0x81, 0xFE) && InRange(byte(3), 0x30, 0x39))
      return 4;
    return 0;
  }
  const size_t length = InRange(byte(0), 0xC2, 0xDF) ? 2 : InRange(byte(0), 0xE0, 0xEF) ? 3
                        : InRange(byte(0), 0xF0, 0xF4)                               ? 4
                                                                                     : 0;
  if (length == 0 || length > left) return 0;
  for (size_t k = 1; k < length; ++k)
    if ((byte(k) & 0xC0) != 0x80) return 0;
  // Overlong forms and surrogates are no characters.
  const std::string_view character = bytes.substr(at, length);
  return WideToUtf8(Utf8ToWide(character)) == character ? length : 0;
}

// One character of the bytes, or bytes that are none.
struct Character {
  size_t length;
  std::optional<char32_t> value;  // nothing: `length` bytes that begin no character
};

Character NextCharacter(std::string_view bytes, size_t at, ProfileCharset charset) {
  const size_t length = CharacterLength(bytes, at, charset);
  if (length == 0) return {1, std::nullopt};
  if (length == 1) return {1, static_cast<uint8_t>(bytes[at])};
  const std::string_view character = bytes.substr(at, length);
  if (charset == ProfileCharset::kUtf8) return {length, static_cast<char32_t>(Utf8ToWide(character)[0])};
  // Well formed but not mapped: the whole sequence is one unknown character,
  // as FindProfileChar steps over it.
  return {length, Gb18030::ForThisThread().Decode(character)};
}

bool IsAscii(std::string_view bytes) {
  for (const char c : bytes)
    if (static_cast<uint8_t>(c) >= 0x80) return false;
  return true;
}

bool IsScalarValue(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

ProfileCharset OtherCharset(ProfileCharset charset) {
  return charset == ProfileCharset::kUtf8 ? ProfileCharset::kGb18030 : ProfileCharset::kUtf8;
}

// How many bytes begin no character of the charset.
size_t UndecodedBytes(std::string_view bytes, ProfileCharset charset) {
  size_t undecoded = 0;
  for (size_t at = 0; at < bytes.size();) {
    const Character character = NextCharacter(bytes, at, charset);
    if (!character.value) undecoded += character.length;
    at += character.length;
  }
  return undecoded;
}

// The charset that leaves fewer of the bytes undecoded; nothing on a tie.
std::optional<ProfileCharset> FewerUndecoded(std::string_view bytes) {
  const size_t utf8 = UndecodedBytes(bytes, ProfileCharset::kUtf8);
  const size_t gb18030 = UndecodedBytes(bytes, ProfileCharset::kGb18030);
  if (utf8 == gb18030) return std::nullopt;
  return utf8 < gb18030 ? ProfileCharset::kUtf8 : ProfileCharset::kGb18030;
}

// The charset a line of an 8-bit file counts for (see the header): nothing
// for an ASCII line and for one that reads as badly in either.
std::optional<ProfileCharset> CountsFor(std::string_view line) {
  if (IsAscii(line)) return std::nullopt;
  if (IsUtf8(line)) return ProfileCharset::kUtf8;
  if (Gb18030::ForThisThread().ConvertsWhole(line)) return ProfileCharset::kGb18030;
  return FewerUndecoded(line);
}

// The charset of an 8-bit file that is no UTF-8 throughout: GB18030 when
// more of its lines count for it than for UTF-8.
ProfileEncoding MostLinesIn(std::string_view bytes) {
  size_t utf8 = 0, gb18030 = 0;
  for (size_t begin = 0; begin < bytes.size();) {
    const size_t end = std::min(bytes.find_first_of("\r\n", begin), bytes.size());
    if (const std::optional<ProfileCharset> charset = CountsFor(bytes.substr(begin, end - begin)))
      ++(*charset == ProfileCharset::kUtf8 ? utf8 : gb18030);
    begin = end + 1;
  }
  return gb18030 > utf8 ? ProfileEncoding::kGb18030 : ProfileEncoding::kUtf8;
}

}  // namespace

bool Gb18030Available() { return Gb18030::ForThisThread().Available(); }

ProfileCharset CharsetOf(ProfileEncoding encoding) {
  return encoding == ProfileEncoding::kGb18030 ? ProfileCharset::kGb18030 : ProfileCharset::kUtf8;
}

ProfileTextFault DecodeProfileBytes(std::string_view bytes, std::string& text, ProfileEncoding& encoding) {
  if (bytes.substr(0, 2) == kUtf16LeMark)
    encoding = ProfileEncoding::kUtf16Le;
  else if (bytes.substr(0, 2) == kUtf16BeMark)
    encoding = ProfileEncoding::kUtf16Be;
  else if (!UnmarkedForm(bytes, encoding))
    return ProfileTextFault::kMixedEncodings;
  if (encoding == ProfileEncoding::kUtf8) {
    // A file marked as UTF-8 is a UTF-8 file whatever its lines hold.
    if (bytes.substr(0, 3) != kUtf8Mark && !IsUtf8(bytes) && Gb18030Available()) encoding = MostLinesIn(bytes);
    text.assign(bytes);
    return ProfileTextFault::kNone;
  }
  const std::string_view units = bytes.substr(MarkOf(encoding).size());
  if (units.size() % 2 != 0) return ProfileTextFault::kOddByteCount;
  const std::string little = LittleEndian(encoding) ? std::string(units) : SwapPairs(units);
  const std::wstring wide = Utf16LeToWide(little.data(), little.size());
  // The conversion is lenient; what does not come back byte for byte was
  // ill-formed and would be damaged by a write.
  if (WideToUtf16Le(wide) != little) return ProfileTextFault::kUnpairedSurrogate;
  text = WideToUtf8(wide);
  return ProfileTextFault::kNone;
}

std::string EncodeProfileBytes(std::string_view text, ProfileEncoding encoding) {
  if (CharsetOf(encoding) == ProfileCharset::kGb18030 || encoding == ProfileEncoding::kUtf8) return std::string(text);
  const std::string little = WideToUtf16Le(Utf8ToWide(text));
  return std::string(MarkOf(encoding)) + (LittleEndian(encoding) ? little : SwapPairs(little));
}

std::wstring DecodeProfileText(std::string_view bytes, ProfileCharset charset) {
  if (charset == ProfileCharset::kUtf8) return Utf8ToWide(bytes);
  if (IsAscii(bytes)) return std::wstring(bytes.begin(), bytes.end());
  std::wstring text;
  text.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    const Character character = NextCharacter(bytes, at, charset);
    text += static_cast<wchar_t>(character.value.value_or(kReplacement));
    at += character.length;
  }
  return text;
}

std::string EncodeProfileText(std::wstring_view text, ProfileCharset charset) {
  if (charset == ProfileCharset::kUtf8) return WideToUtf8(text);
  std::string bytes;
  bytes.reserve(text.size() * 2);
  Gb18030& converter = Gb18030::ForThisThread();
  for (const wchar_t w : text) {
    const auto value = static_cast<char32_t>(w);
    if (value < 0x80) {
      bytes += static_cast<char>(value);
      continue;
    }
    std::string character = converter.Encode(IsScalarValue(value) ? value : kReplacement);
    // GB18030 maps every scalar value; only a converter that failed leaves a gap.
    bytes += character.empty() ? converter.Encode(kReplacement) : character;
  }
  return bytes;
}

bool DecodesWhole(std::string_view bytes, ProfileCharset charset) {
  if (charset == ProfileCharset::kUtf8) return IsUtf8(bytes);
  return IsAscii(bytes) || Gb18030::ForThisThread().ConvertsWhole(bytes);
}

ProfileCharset LineCharset(std::string_view line, ProfileCharset file) {
  if (DecodesWhole(line, file) || !Gb18030Available()) return file;
  const ProfileCharset other = OtherCharset(file);
  if (DecodesWhole(line, other)) return other;
  return FewerUndecoded(line).value_or(file);
}

std::wstring ShowProfileBytes(std::string_view bytes, ProfileCharset charset) {
  std::wstring shown;
  for (size_t at = 0; at < bytes.size();) {
    const Character character = NextCharacter(bytes, at, charset);
    const bool control = character.value && *character.value < 0x20 && *character.value != '\t';
    if (character.value && !control) {
      shown += static_cast<wchar_t>(*character.value);
    } else {
      for (size_t k = 0; k < character.length; ++k) {
        const auto byte = static_cast<uint8_t>(bytes[at + k]);
        wchar_t escaped[8];
        std::swprintf(escaped, std::size(escaped), byte == 0 ? L"\\0" : L"\\x%02X", byte);
        shown += escaped;
      }
    }
    at += character.length;
  }
  return shown;
}

size_t FindProfileChar(std::string_view bytes, char ascii, ProfileCharset charset) {
  if (charset == ProfileCharset::kUtf8) return bytes.find(ascii);
  for (size_t at = 0; at < bytes.size();) {
    if (bytes[at] == ascii) return at;
    at += std::max<size_t>(CharacterLength(bytes, at, charset), 1);
  }
  return std::string_view::npos;
}

}  // namespace platform
