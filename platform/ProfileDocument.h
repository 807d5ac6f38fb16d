#pragma once
// The line model of an ini file: every line kept as read, so that a write
// changes only the lines it has to.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ProfileLine {
  enum class Kind { kOther, kSection, kEntry };
  Kind kind = Kind::kOther;  // kOther: blank lines and comments
  std::string raw;           // the line's bytes without its ending
  std::wstring name;         // section or key name, blanks trimmed
  bool crlf = false;         // ends with CR LF rather than LF
  // Where the entry value lies in `raw`: blanks and enclosing quotes removed.
  size_t valueAt = 0;
  size_t valueSize = 0;

  // The entry value's bytes as the file holds them (NULs and all).
  std::string_view StoredValue() const { return std::string_view(raw).substr(valueAt, valueSize); }
  // The entry value, ending at a NUL as a C string would, bytes that are not
  // UTF-8 read as U+FFFD. Decoded when asked for: a large file holds many
  // values nobody reads.
  std::wstring Value() const;
};

class ProfileDocument {
 public:
  static ProfileDocument Parse(std::string_view bytes);
  std::string Serialize() const;

  // Index of the header line of the first section called `name`, or -1.
  int FindSection(std::wstring_view name) const;
  // Index of the first entry called `key` in the section headed at `header`
  // (-1 for the lines before the first header), or -1.
  int FindEntry(int header, std::wstring_view key) const;
  // One past the last line of the section headed at `header`.
  int SectionEnd(int header) const;

  std::vector<std::wstring> SectionNames() const;
  std::vector<std::wstring> KeyNames(int header) const;

  void SetEntry(std::wstring_view section, std::wstring_view key, std::wstring_view value);
  // False when there was nothing to remove.
  bool RemoveEntry(std::wstring_view section, std::wstring_view key);
  bool RemoveSection(std::wstring_view section);

  const std::vector<ProfileLine>& Lines() const { return lines_; }

 private:
  ProfileLine NewLine(std::string raw) const;

  std::vector<ProfileLine> lines_;
  bool crlf_ = false;  // line ending for lines this module adds: the first line's
  bool bom_ = false;   // the file began with a byte-order mark, kept on writing
};

// Case-insensitive equality of section and key names.
bool SameProfileName(std::wstring_view a, std::wstring_view b);

}  // namespace platform
