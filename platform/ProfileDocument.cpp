#include "platform/ProfileDocument.h"

#include <QChar>

#include "platform/Text.h"

namespace platform {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::wstring_view Trim(std::wstring_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::wstring_view Unquote(std::wstring_view value) {
  if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

ProfileLine Classify(std::string raw) {
  ProfileLine line;
  const std::wstring wide = Utf8ToWide(raw);
  const std::wstring_view text = Trim(wide);
  line.raw = std::move(raw);
  if (text.empty() || text.front() == L';') return line;
  if (text.front() == L'[') {
    const size_t close = text.find(L']');
    line.kind = ProfileLine::Kind::kSection;
    line.name = Trim(text.substr(1, close == std::wstring_view::npos ? std::wstring_view::npos : close - 1));
    return line;
  }
  line.kind = ProfileLine::Kind::kEntry;
  const size_t equals = text.find(L'=');
  line.name = Trim(text.substr(0, equals));
  if (equals != std::wstring_view::npos) line.value = Unquote(Trim(text.substr(equals + 1)));
  return line;
}

std::string EntryText(std::wstring_view key, std::wstring_view value) {
  return WideToUtf8(key) + "=" + WideToUtf8(value);
}

}  // namespace

bool SameProfileName(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (QChar::toCaseFolded(static_cast<char32_t>(a[i])) != QChar::toCaseFolded(static_cast<char32_t>(b[i])))
      return false;
  }
  return true;
}

ProfileDocument ProfileDocument::Parse(std::string_view bytes) {
  ProfileDocument document;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    bytes.remove_prefix(3);
    document.bom_ = true;
  }
  bool first = true;
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    std::string_view raw = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    const bool terminated = end != std::string_view::npos;
    const bool crlf = terminated && !raw.empty() && raw.back() == '\r';
    if (crlf) raw.remove_suffix(1);
    if (first) document.crlf_ = crlf;
    first = false;
    ProfileLine line = Classify(std::string(raw));
    // A last line without an ending gets the file's usual one when written.
    line.crlf = terminated ? crlf : document.crlf_;
    document.lines_.push_back(std::move(line));
  }
  return document;
}

std::string ProfileDocument::Serialize() const {
  std::string out = bom_ ? "\xEF\xBB\xBF" : "";
  for (const ProfileLine& line : lines_) {
    out += line.raw;
    out += line.crlf ? "\r\n" : "\n";
  }
  return out;
}

ProfileLine ProfileDocument::NewLine(std::string raw) const {
  ProfileLine line = Classify(std::move(raw));
  line.crlf = crlf_;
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

void ProfileDocument::SetEntry(std::wstring_view section, std::wstring_view key, std::wstring_view value) {
  section = Trim(section);
  key = Trim(key);
  value = Trim(value);
  int header = FindSection(section);
  if (header < 0) {
    if (!lines_.empty() && !Trim(Utf8ToWide(lines_.back().raw)).empty()) lines_.push_back(NewLine(""));
    lines_.push_back(NewLine("[" + WideToUtf8(section) + "]"));
    header = static_cast<int>(lines_.size()) - 1;
  }
  const int existing = FindEntry(header, key);
  if (existing >= 0) {
    // The key keeps the spelling it has in the file.
    ProfileLine& line = lines_[existing];
    const bool crlf = line.crlf;
    line = Classify(EntryText(line.name, value));
    line.crlf = crlf;
    return;
  }
  // A new key goes after the section's last entry, before the blank lines
  // and comments that separate it from the next section.
  int at = header + 1;
  for (int i = header + 1; i < SectionEnd(header); ++i)
    if (lines_[i].kind == ProfileLine::Kind::kEntry) at = i + 1;
  lines_.insert(lines_.begin() + at, NewLine(EntryText(key, value)));
}

void ProfileDocument::RemoveEntry(std::wstring_view section, std::wstring_view key) {
  const int header = FindSection(section);
  if (header < 0) return;
  const int entry = FindEntry(header, key);
  if (entry >= 0) lines_.erase(lines_.begin() + entry);
}

void ProfileDocument::RemoveSection(std::wstring_view section) {
  const int header = FindSection(section);
  if (header < 0) return;
  lines_.erase(lines_.begin() + header, lines_.begin() + SectionEnd(header));
}

}  // namespace platform
