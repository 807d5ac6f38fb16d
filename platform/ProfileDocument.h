#pragma once
// The line model of an ini file: every line kept as read, so that a write
// changes only the lines it has to. A line ends at LF, CR LF or a lone CR
// (as editors of every platform save them); each line read keeps its own
// end, and a line added takes the end most lines of the file have (the one
// met first among equals; LF in a file without any). A file whose last line
// has no end still ends so after a write.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ProfileEncoding.h"

namespace platform {

enum class ProfileLineEnd : uint8_t { kLf, kCrLf, kCr };

struct ProfileLine {
  enum class Kind { kOther, kSection, kEntry };
  Kind kind = Kind::kOther;  // kOther: blank lines and comments
  std::string raw;           // the line's bytes without its end, in `charset`
  std::wstring name;         // section or key name, blanks trimmed
  ProfileLineEnd end = ProfileLineEnd::kLf;
  ProfileCharset charset = ProfileCharset::kUtf8;
  // Its bytes decode in both UTF-8 and GB18030 and show neither
  // (ProfileEncoding.h), in a file that has lines in both: it is read in
  // the file's charset, and may be read wrong.
  bool undecided = false;
  // Where the entry value lies in `raw`: blanks and enclosing quotes removed.
  size_t valueAt = 0;
  size_t valueSize = 0;

  // The entry value's bytes as the file holds them (NULs and all).
  std::string_view StoredValue() const { return std::string_view(raw).substr(valueAt, valueSize); }
  // The entry value, ending at a NUL as a C string would, bytes that begin
  // no character read as U+FFFD. Decoded when asked for: a large file holds
  // many values nobody reads.
  std::wstring Value() const;
  // The line is undecided and its value holds more than ASCII, which may
  // then read as other characters than were written.
  bool ValueUndecided() const;
};

class ProfileDocument {
 public:
  // `bytes` of a file that came in `encoding` (DecodeProfileBytes' text
  // and encoding); each line is read in its own charset (ReadProfileLine),
  // and the lines SetEntry adds or changes are written in the file's.
  static ProfileDocument Parse(std::string_view bytes, ProfileEncoding encoding = ProfileEncoding::kUtf8);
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

  // False when the entry held that value already (as Value() reads it): the
  // line then keeps its bytes, so a value read with bytes that are no text
  // and written back as read is never replaced by U+FFFD.
  bool SetEntry(std::wstring_view section, std::wstring_view key, std::wstring_view value);
  // False when there was nothing to remove.
  bool RemoveEntry(std::wstring_view section, std::wstring_view key);
  bool RemoveSection(std::wstring_view section);

  const std::vector<ProfileLine>& Lines() const { return lines_; }

 private:
  ProfileLine NewLine(std::string raw) const;

  std::vector<ProfileLine> lines_;
  ProfileCharset charset_ = ProfileCharset::kUtf8;
  ProfileLineEnd usualEnd_ = ProfileLineEnd::kLf;  // for lines this module adds
  bool finalEnd_ = true;  // the last line has its end
  bool bom_ = false;      // the file began with a byte-order mark, kept on writing
};

// Case-insensitive equality of section and key names.
bool SameProfileName(std::wstring_view a, std::wstring_view b);

}  // namespace platform
