#include "platform/ProfileDocument.h"

#include <QChar>
#include <algorithm>

namespace platform {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::wstring_view Trim(std::wstring_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The structure of a line (blanks, brackets, '=', quotes, ';') is ASCII,
// which in UTF-8 never occurs inside a character and which a byte that is no
// UTF-8 never swallows: lines are taken apart as bytes, and only names and
// values are decoded. In GB18030 only '[', ']' and digits occur as a later
// byte of a character, and of them only the closing ']' is looked for
// inside a line.
bool IsBlankByte(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBytes(std::string_view text) {
  while (!text.empty() && IsBlankByte(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankByte(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view UnquoteBytes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// The key's bytes of an entry line, blanks trimmed.
std::string_view KeyBytes(std::string_view raw) {
  const std::string_view text = TrimBytes(raw);
  return TrimBytes(text.substr(0, text.find('=')));
}

ProfileLine Classify(std::string raw, ProfileCharset charset) {
  ProfileLine line;
  line.raw = std::move(raw);
  line.charset = charset;
  const std::string_view text = TrimBytes(line.raw);
  if (text.empty() || text.front() == ';') return line;
  if (text.front() == '[') {
    const size_t close = FindProfileChar(text, ']', charset);
    line.kind = ProfileLine::Kind::kSection;
    line.name =
        DecodeProfileText(TrimBytes(text.substr(1, close == std::string_view::npos ? close : close - 1)), charset);
    return line;
  }
  line.kind = ProfileLine::Kind::kEntry;
  line.name = DecodeProfileText(KeyBytes(text), charset);
  const size_t equals = text.find('=');
  if (equals == std::string_view::npos) return line;
  const std::string_view stored = UnquoteBytes(TrimBytes(text.substr(equals + 1)));
  line.valueAt = static_cast<size_t>(stored.data() - line.raw.data());
  line.valueSize = stored.size();
  return line;
}

std::string_view EndBytes(ProfileLineEnd end) {
  switch (end) {
    case ProfileLineEnd::kCrLf: return "\r\n";
    case ProfileLineEnd::kCr: return "\r";
    case ProfileLineEnd::kLf: break;
  }
  return "\n";
}

}  // namespace

std::wstring ProfileLine::Value() const {
  const std::string_view stored = StoredValue();
  return DecodeProfileText(stored.substr(0, stored.find('\0')), charset);
}

bool ProfileLine::ValueUndecided() const {
  const std::string_view stored = StoredValue();
  return undecided &&
         std::any_of(stored.begin(), stored.end(), [](char c) { return static_cast<uint8_t>(c) >= 0x80; });
}

bool SameProfileName(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (QChar::toCaseFolded(static_cast<char32_t>(a[i])) != QChar::toCaseFolded(static_cast<char32_t>(b[i])))
      return false;
  }
  return true;
}

ProfileDocument ProfileDocument::Parse(std::string_view bytes, ProfileEncoding encoding) {
  ProfileDocument document;
  const ProfileCharset charset = CharsetOf(encoding);
  document.charset_ = charset;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    bytes.remove_prefix(3);
    document.bom_ = true;
  }
  // A UTF-8 file: marked, UTF-16 text (which comes as UTF-8, every line of
  // it valid), or valid UTF-8 throughout.
  const bool utf8File = document.bom_ ||
                        (encoding != ProfileEncoding::kUtf8 && encoding != ProfileEncoding::kGb18030) ||
                        (encoding == ProfileEncoding::kUtf8 && DecodesWhole(bytes, ProfileCharset::kUtf8));
  // Lines in both charsets: an undecided line may be in either.
  bool mixed = false;
  document.lines_.reserve(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
  size_t counts[3] = {};
  bool seen = false;
  // The next LF and the next CR, each looked for again only once passed
  // (memchr: a file of many megabytes is split in a blink).
  constexpr size_t kNone = std::string_view::npos;
  size_t lf = bytes.find('\n'), cr = bytes.find('\r');
  for (size_t begin = 0; begin < bytes.size();) {
    if (lf != kNone && lf < begin) lf = bytes.find('\n', begin);
    if (cr != kNone && cr < begin) cr = bytes.find('\r', begin);
    const size_t at = std::min(lf, cr);
    const std::string_view raw = bytes.substr(begin, at - begin);
    const ProfileLineReading reading = ReadProfileLine(raw, charset, utf8File);
    mixed = mixed || reading.charset != charset;
    ProfileLine line = Classify(std::string(raw), reading.charset);
    line.undecided = reading.undecided;
    if (at == kNone) {
      document.finalEnd_ = false;
      begin = bytes.size();
    } else {
      line.end = at == lf ? ProfileLineEnd::kLf : lf == at + 1 ? ProfileLineEnd::kCrLf : ProfileLineEnd::kCr;
      begin = at + EndBytes(line.end).size();
      const size_t count = ++counts[static_cast<size_t>(line.end)];
      if (!seen || count > counts[static_cast<size_t>(document.usualEnd_)]) document.usualEnd_ = line.end;
      seen = true;
    }
    document.lines_.push_back(std::move(line));
  }
  // A last line without an end gets the usual one should a line follow it.
  if (!document.finalEnd_) document.lines_.back().end = document.usualEnd_;
  // In a file of one charset an undecided line is read in it.
  if (!mixed)
    for (ProfileLine& line : document.lines_) line.undecided = false;
  return document;
}

std::string ProfileDocument::Serialize() const {
  std::string out = bom_ ? "\xEF\xBB\xBF" : "";
  for (size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i].raw;
    if (i + 1 < lines_.size() || finalEnd_) out += EndBytes(lines_[i].end);
  }
  return out;
}

ProfileLine ProfileDocument::NewLine(std::string raw) const {
  ProfileLine line = Classify(std::move(raw), charset_);
  line.end = usualEnd_;
  return line;
}

int ProfileDocument::FindSection(std::wstring_view name) const {
  name = Trim(name);
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == ProfileLine::Kind::kSection && SameProfileName(lines_[i].name, name))
      return static_cast<int>(i);
  return -1;
}

int ProfileDocument::SectionEnd(int header) const {
  size_t i = static_cast<size_t>(header + 1);
  while (i < lines_.size() && lines_[i].kind != ProfileLine::Kind::kSection) ++i;
  return static_cast<int>(i);
}

int ProfileDocument::FindEntry(int header, std::wstring_view key) const {
  key = Trim(key);
  const int end = SectionEnd(header);
  for (int i = header + 1; i < end; ++i)
    if (lines_[i].kind == ProfileLine::Kind::kEntry && SameProfileName(lines_[i].name, key)) return i;
  return -1;
}

std::vector<std::wstring> ProfileDocument::SectionNames() const {
  std::vector<std::wstring> names;
  for (const ProfileLine& line : lines_)
    if (line.kind == ProfileLine::Kind::kSection) names.push_back(line.name);
  return names;
}

std::vector<std::wstring> ProfileDocument::KeyNames(int header) const {
  std::vector<std::wstring> names;
  const int end = SectionEnd(header);
  for (int i = header + 1; i < end; ++i)
    if (lines_[i].kind == ProfileLine::Kind::kEntry) names.push_back(lines_[i].name);
  return names;
}

bool ProfileDocument::SetEntry(std::wstring_view section, std::wstring_view key, std::wstring_view value) {
  section = Trim(section);
  key = Trim(key);
  const std::wstring_view given = value;
  value = Trim(value);
  int header = FindSection(section);
  if (header < 0) {
    if (!lines_.empty() && !TrimBytes(lines_.back().raw).empty()) lines_.push_back(NewLine(""));
    lines_.push_back(NewLine("[" + EncodeProfileText(section, charset_) + "]"));
    header = static_cast<int>(lines_.size()) - 1;
  }
  const int existing = FindEntry(header, key);
  if (existing >= 0) {
    ProfileLine& line = lines_[existing];
    // A value read with blanks kept by its quotes comes back with them.
    const std::wstring held = line.Value();
    if (held == given || held == value) return false;
    // The key keeps the spelling, and the bytes, it has in the file; a line
    // in the other charset than the file's is written in the file's.
    const ProfileLineEnd end = line.end;
    const std::string key =
        line.charset == charset_ ? std::string(KeyBytes(line.raw)) : EncodeProfileText(line.name, charset_);
    line = Classify(key + "=" + EncodeProfileText(value, charset_), charset_);
    line.end = end;
    return true;
  }
  // A new key goes after the section's last entry, before the blank lines
  // and comments that separate it from the next section.
  int at = header + 1;
  const int end = SectionEnd(header);
  for (int i = header + 1; i < end; ++i)
    if (lines_[i].kind == ProfileLine::Kind::kEntry) at = i + 1;
  lines_.insert(lines_.begin() + at,
                NewLine(EncodeProfileText(key, charset_) + "=" + EncodeProfileText(value, charset_)));
  return true;
}

bool ProfileDocument::RemoveEntry(std::wstring_view section, std::wstring_view key) {
  const int header = FindSection(section);
  if (header < 0) return false;
  const int entry = FindEntry(header, key);
  if (entry < 0) return false;
  lines_.erase(lines_.begin() + entry);
  return true;
}

bool ProfileDocument::RemoveSection(std::wstring_view section) {
  const int header = FindSection(section);
  if (header < 0) return false;
  lines_.erase(lines_.begin() + header, lines_.begin() + SectionEnd(header));
  return true;
}

}  // namespace platform
