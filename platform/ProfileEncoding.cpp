#include "platform/ProfileEncoding.h"

#include <algorithm>
#include <bitset>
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

// The length of the well-formed UTF-8 character that begins at bytes[at]
// (no overlong form, no surrogate, nothing beyond U+10FFFF), or 0 when none
// begins there.
inline size_t Utf8Length(std::string_view bytes, size_t at) {
  const auto lead = static_cast<uint8_t>(bytes[at]);
  if (lead < 0x80) return 1;
  const size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4                                  ? 4
                                                                                        : 0;
  if (length == 0 || at + length > bytes.size()) return 0;
  // The second byte's range narrows after E0, ED, F0 and F4 (Unicode's table of well-formed sequences).
  const auto second = static_cast<uint8_t>(bytes[at + 1]);
  const uint8_t low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  const uint8_t high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  if (second < low || second > high) return 0;
  for (size_t k = 2; k < length; ++k)
    if ((static_cast<uint8_t>(bytes[at + k]) & 0xC0) != 0x80) return 0;
  return length;
}

bool IsUtf8(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size();) {
    const size_t length = Utf8Length(bytes, at);
    if (length == 0) return false;
    at += length;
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

const iconv_t kClosedConverter = reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1));

// The bytes written, 0 unless all of `in` was converted.
size_t Convert(iconv_t converter, std::string_view in, char* out, size_t capacity) {
  if (converter == kClosedConverter) return 0;
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  char* from = const_cast<char*>(in.data());
  size_t fromLeft = in.size();
  char* to = out;
  size_t toLeft = capacity;
  if (iconv(converter, &from, &fromLeft, &to, &toLeft) == static_cast<size_t>(-1) || fromLeft != 0) return 0;
  return capacity - toLeft;
}

// GB18030 through the C library's converter. A converter carries state from
// call to call, so each thread has its own.
class Gb18030 {
 public:
  static Gb18030& ForThisThread() {
    thread_local Gb18030 converter;
    return converter;
  }
  bool Available() const { return decoder_ != kClosedConverter && encoder_ != kClosedConverter; }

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

  Gb18030(const Gb18030&) = delete;
  Gb18030& operator=(const Gb18030&) = delete;

 private:
  Gb18030() : decoder_(iconv_open("UTF-32LE", "GB18030")), encoder_(iconv_open("GB18030", "UTF-32LE")) {}
  ~Gb18030() {
    if (decoder_ != kClosedConverter) iconv_close(decoder_);
    if (encoder_ != kClosedConverter) iconv_close(encoder_);
  }

  iconv_t decoder_;
  iconv_t encoder_;
};

bool InRange(uint8_t byte, uint8_t low, uint8_t high) { return byte >= low && byte <= high; }

// The length of the character that begins at bytes[at] by the structure of
// the charset, or 0 when none begins there. A GB18030 character is one byte
// below 0x80, or a lead byte 0x81..0xFE with a second byte 0x40..0x7E or
// 0x80..0xFE, or with a digit, a byte 0x81..0xFE and a digit.
inline size_t CharacterLength(std::string_view bytes, size_t at, ProfileCharset charset) {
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
  return Utf8Length(bytes, at);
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

// Two-byte GB18030 codes, by lead and second byte: which ones the system's
// converter maps, and which of them are characters of GB2312, the set legacy
// Chinese text is written in. Both are asked of the converters once, so a
// line is judged by table look-ups rather than a converter call for each
// character.
class TwoByteCodes {
 public:
  static const TwoByteCodes& Get() {
    static const TwoByteCodes codes;
    return codes;
  }
  bool Mapped(uint8_t lead, uint8_t second) const { return mapped_[Index(lead, second)]; }
  bool InGb2312(uint8_t lead, uint8_t second) const { return gb2312_[Index(lead, second)]; }

 private:
  TwoByteCodes() {
    Gb18030& gb18030 = Gb18030::ForThisThread();
    const iconv_t gb2312 = iconv_open("UTF-32LE", "GB2312");
    char out[8];
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
      for (unsigned second = 0x40; second <= 0xFE; ++second) {
        const char code[2] = {static_cast<char>(lead), static_cast<char>(second)};
        if (second == 0x7F || !gb18030.Decode(std::string_view(code, 2))) continue;
        mapped_[Index(lead, second)] = true;
        // GB2312 is rows A1..F7 of 94 cells (A1..FE) each, a few of them empty.
        if (lead < 0xA1 || lead > 0xF7 || second < 0xA1) continue;
        gb2312_[Index(lead, second)] =
            gb2312 == kClosedConverter || Convert(gb2312, std::string_view(code, 2), out, sizeof out) == 4;
      }
    }
    if (gb2312 != kClosedConverter) iconv_close(gb2312);
  }
  static size_t Index(uint8_t lead, uint8_t second) { return size_t{lead} << 8 | second; }

  std::bitset<0x10000> mapped_;
  std::bitset<0x10000> gb2312_;
};

// A line's bytes read in one charset: how many of them begin no character
// (a well-formed sequence the charset maps nothing to counts whole), and
// whether the reading shows that they were written in the other charset or
// in this one.
struct LineScan {
  size_t undecoded = 0;
  bool signOfOther = false;
  bool signOfOwn = false;
  // UTF-8: every non-ASCII character is a Latin letter in a word of Latin
  // letters, as in "café" or "Łódź". GB18030 hanzi read as such now and
  // then, so this shows nothing of the line itself; it only counts for
  // UTF-8 where the file's charset is told.
  bool latinWord = true;
  size_t wide = 0;    // characters of three or four bytes
  size_t narrow = 0;  // characters of two bytes
};

// The code point of a well-formed UTF-8 character of `length` bytes.
char32_t Utf8Value(std::string_view bytes, size_t at, size_t length) {
  const auto byte = [&](size_t k) { return static_cast<char32_t>(static_cast<uint8_t>(bytes[at + k])); };
  if (length == 2) return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
  if (length == 3) return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
  return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
}

// The alphabet a two-byte character is a letter of (the letters a word of
// a European or Middle Eastern language is written in), 0 for none.
constexpr int kLatin = 1;
int AlphabetOf(char32_t c) {
  if ((c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) || (c >= 0x100 && c <= 0x17F)) return kLatin;
  if (c >= 0x386 && c <= 0x3CE) return 2;                           // Greek
  if ((c >= 0x410 && c <= 0x44F) || c == 0x401 || c == 0x451) return 3;  // Cyrillic
  if (c >= 0x5D0 && c <= 0x5EA) return 4;                           // Hebrew
  if (c >= 0x621 && c <= 0x64A) return 5;                           // Arabic
  return 0;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether a letter of Latin script, ASCII or not, begins at `at`.
bool IsLatinLetterAt(std::string_view line, size_t at) {
  if (at >= line.size()) return false;
  if (IsAsciiLetter(line[at])) return true;
  return Utf8Length(line, at) == 2 && AlphabetOf(Utf8Value(line, at, 2)) == kLatin;
}

// UTF-8: GB18030 Chinese read as UTF-8 gives two-byte characters of
// unrelated blocks (Latin, Greek, Cyrillic, IPA and the like) next to one
// another or to other non-ASCII characters. A run of letters of one
// alphabet is how a Russian, Greek, Hebrew or Arabic word is written, and
// two hanzi hardly ever read as one: such a run shows UTF-8. A two-byte
// letter between ASCII ones ("café") shows nothing, nor do Latin letters
// side by side.
LineScan ScanUtf8(std::string_view line) {
  LineScan scan;
  int before = -1;  // the previous character's alphabet, -1 after ASCII, -2 after three or four bytes
  for (size_t at = 0; at < line.size();) {
    if (static_cast<uint8_t>(line[at]) < 0x80) {
      before = -1;
      ++at;
      continue;
    }
    const size_t length = Utf8Length(line, at);
    if (length == 0) {
      ++scan.undecoded;
      before = -1;
      ++at;
      continue;
    }
    const char32_t c = Utf8Value(line, at, length);
    const bool mark = c >= 0x300 && c <= 0x36F;  // a combining mark goes with the letter before it
    const int alphabet = length == 2 ? AlphabetOf(c) : -2;
    const bool inWord = (at > 0 && IsAsciiLetter(line[at - 1])) || before == kLatin || IsLatinLetterAt(line, at + length);
    if (!mark && (alphabet != kLatin || !inWord)) scan.latinWord = false;
    if (!mark && before != -1 && (length == 2 || before >= 0)) {
      // Two accented Latin letters side by side are rare in a word, and
      // GB18030 hanzi read as them now and then: they show nothing.
      if (alphabet > 0 && alphabet == before)
        scan.signOfOwn = scan.signOfOwn || alphabet != kLatin;
      else
        scan.signOfOther = true;
    }
    scan.wide += length >= 3;
    scan.narrow += length == 2;
    // Emoji and the CJK extensions lie in planes 1 to 3; GB18030 text read
    // as UTF-8 hardly ever gives a character of four bytes there, nor one of
    // the planes beyond, where hardly any text is.
    if (length == 4) (c < 0x40000 ? scan.signOfOwn : scan.signOfOther) = true;
    if (!mark) before = alphabet;
    at += length;
  }
  return scan;
}

// GB18030: UTF-8 text of three- and four-byte characters (Chinese,
// Japanese, Korean, emoji) read as GB18030 gives characters outside GB2312,
// the set legacy Chinese text is written in. GBK text has such characters
// too, so they show UTF-8 only where the UTF-8 reading is such text (the
// caller's `wideOnly`).
// With `firstOnly`, the scan ends at the first byte that begins no
// character: whether there is one is all the caller asks.
LineScan ScanGb18030(std::string_view line, bool wideOnly, bool firstOnly = false) {
  const TwoByteCodes& codes = TwoByteCodes::Get();
  LineScan scan;
  bool outside = false;
  for (size_t at = 0; at < line.size();) {
    const auto lead = static_cast<uint8_t>(line[at]);
    if (lead < 0x80) {
      ++at;
      continue;
    }
    const size_t length = CharacterLength(line, at, ProfileCharset::kGb18030);
    // A well-formed sequence GB18030 maps no character to is undecoded whole.
    bool mapped = length != 0;
    if (length == 2) {
      const auto second = static_cast<uint8_t>(line[at + 1]);
      mapped = codes.Mapped(lead, second);
      outside = outside || (mapped && !codes.InGb2312(lead, second));
    } else if (length == 4) {
      mapped = Gb18030::ForThisThread().Decode(line.substr(at, 4)).has_value();
      outside = outside || mapped;
    }
    if (!mapped) {
      scan.undecoded += std::max<size_t>(length, 1);
      if (firstOnly) break;
    }
    at += std::max<size_t>(length, 1);
  }
  scan.signOfOther = wideOnly && outside;
  return scan;
}

// What a line's bytes show of the charset they were written in.
struct LineVerdict {
  enum class Kind {
    kAscii,      // nothing to tell
    kShown,      // `charset`: valid in it alone, or valid in both with a sign of it alone
    kUndecided,  // valid in both, with neither sign or with both
    // Valid in neither, `charset` the one that leaves fewer bytes undecoded
    // if one does; or UTF-8 with one stray byte, `charset` UTF-8.
    kNeither,
    // Valid in GB18030 alone and UTF-8 but for one byte (a stray byte in a
    // UTF-8 line, or GB18030 text): counts for GB18030 and is read in the
    // file's charset.
    kOneByteOff,
  };
  Kind kind;
  std::optional<ProfileCharset> charset;
  bool latinWord = false;  // undecided, and its UTF-8 reading is a Latin word
};

LineVerdict JudgeLine(std::string_view line) {
  using Kind = LineVerdict::Kind;
  if (IsAscii(line)) return {Kind::kAscii, std::nullopt};
  const LineScan utf8 = ScanUtf8(line);
  // Valid UTF-8 that is no GB18030 is UTF-8, however many bytes GB18030 leaves.
  const bool wideOnly = utf8.wide > 0 && utf8.narrow == 0;
  const LineScan gb18030 = ScanGb18030(line, wideOnly, utf8.undecoded == 0);
  if (utf8.undecoded == 0 && gb18030.undecoded == 0) {
    const bool showsUtf8 = utf8.signOfOwn || gb18030.signOfOther;
    if (showsUtf8 == utf8.signOfOther) return {Kind::kUndecided, std::nullopt, utf8.latinWord && utf8.narrow > 0};
    return {Kind::kShown, showsUtf8 ? ProfileCharset::kUtf8 : ProfileCharset::kGb18030};
  }
  if (utf8.undecoded == 0) return {Kind::kShown, ProfileCharset::kUtf8};
  // GB18030 takes almost any pair of bytes, so a UTF-8 line with one stray
  // byte may still decode whole in it, and GB18030 text may read as UTF-8
  // but for one byte: such a line takes the file's charset.
  if (gb18030.undecoded == 0) {
    if (utf8.undecoded == 1) return {Kind::kOneByteOff, ProfileCharset::kGb18030};
    return {Kind::kShown, ProfileCharset::kGb18030};
  }
  if (utf8.undecoded == gb18030.undecoded) return {Kind::kNeither, std::nullopt};
  return {Kind::kNeither, utf8.undecoded < gb18030.undecoded ? ProfileCharset::kUtf8 : ProfileCharset::kGb18030};
}

size_t NextNonAscii(std::string_view bytes, size_t at) {
  while (at < bytes.size() && static_cast<uint8_t>(bytes[at]) < 0x80) ++at;
  return at;
}

// The charset of an unmarked 8-bit file that is no UTF-8 throughout: the
// one most of its lines show (see the header), on a tie the one the first
// of them shows, UTF-8 when no line counts.
ProfileEncoding MostLinesIn(std::string_view bytes) {
  size_t utf8 = 0, gb18030 = 0, latinWords = 0;
  std::optional<ProfileCharset> first;
  // Only a line holding more than ASCII shows a charset: each is found from
  // its first such byte. The next LF and the next CR are each looked for
  // again only once passed, so a large file is gone through once.
  constexpr size_t kNone = std::string_view::npos;
  size_t lf = bytes.find('\n'), cr = bytes.find('\r');
  for (size_t at = NextNonAscii(bytes, 0); at < bytes.size(); at = NextNonAscii(bytes, at)) {
    size_t begin = at;
    while (begin > 0 && bytes[begin - 1] != '\n' && bytes[begin - 1] != '\r') --begin;
    if (lf != kNone && lf < at) lf = bytes.find('\n', at);
    if (cr != kNone && cr < at) cr = bytes.find('\r', at);
    const size_t end = std::min({lf, cr, bytes.size()});
    const LineVerdict verdict = JudgeLine(bytes.substr(begin, end - begin));
    // A line that shows nothing counts for neither, but one whose UTF-8
    // reading is a Latin word counts for UTF-8 in a file where no line shows
    // UTF-8 (a European UTF-8 file with one value in GB18030 or one stray
    // byte).
    latinWords += verdict.latinWord;
    const std::optional<ProfileCharset> charset = verdict.charset;
    if (charset) {
      ++(*charset == ProfileCharset::kUtf8 ? utf8 : gb18030);
      if (!first && verdict.kind != LineVerdict::Kind::kOneByteOff) first = charset;
    }
    at = end;
  }
  if (utf8 == 0) utf8 = latinWords;
  const ProfileCharset most = gb18030 > utf8   ? ProfileCharset::kGb18030
                              : utf8 > gb18030 ? ProfileCharset::kUtf8
                                               : first.value_or(ProfileCharset::kUtf8);
  return most == ProfileCharset::kGb18030 ? ProfileEncoding::kGb18030 : ProfileEncoding::kUtf8;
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
    // A file marked as UTF-8, or valid UTF-8 throughout, is a UTF-8 file
    // whatever its lines hold.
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
  return ScanGb18030(bytes, false).undecoded == 0;
}

ProfileLineReading ReadProfileLine(std::string_view line, ProfileCharset file, bool utf8File) {
  if (!Gb18030Available()) return {file, false};
  if (utf8File && IsUtf8(line)) return {ProfileCharset::kUtf8, false};
  const LineVerdict verdict = JudgeLine(line);
  if (verdict.kind == LineVerdict::Kind::kOneByteOff) return {file, false};
  return {verdict.charset.value_or(file), verdict.kind == LineVerdict::Kind::kUndecided};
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
