#pragma once
// Private-profile (ini) files with the read and write rules Windows programs
// rely on, so settings files written by either side read the same:
//   - a missing file, section or key reads as the default;
//   - section and key names compare without regard to case, surrounding
//     blanks ignored; the first of duplicate sections or keys counts;
//   - values lose surrounding blanks and one pair of enclosing quotes ('...'
//     or "...");
//   - integers are read from the value's leading digits ("56xyz" is 56);
//   - ReadProfileString cuts results to the caller's buffer as the Windows
//     functions cut them; ReadProfileValue never cuts a value, it tells
//     that the value is longer than the reader's buffer;
//   - writing creates the file, the section and the key as needed, keeps
//     every other line as it was, and replaces the file through a temporary
//     file and a rename, so a reader never sees half a file; a file that is
//     a symbolic link is written through it (the link stays). A file is
//     never written larger than the largest one read (kMaxProfileBytes).
//     Writing the value a key holds already (as read) leaves its line, and
//     the file, as they are.
// Files are UTF-8 (a leading byte-order mark is skipped), UTF-16 in either
// byte order, with a byte-order mark or plainly UTF-16 without one, or
// GB18030, and an 8-bit file may mix UTF-8 and GB18030 lines (each line is
// read in its own; the rules are in ProfileEncoding.h); a file is written
// back in the form it came in, a changed or added line in the charset most
// of its lines are in; lines end in LF, CR LF or CR, and
// keep their ends (ProfileDocument.h); lines starting with ';' are comments.
// A value ends at a NUL.
// Each call reads the file anew; LoadedProfile.h keeps one read for many.
// Only a regular file is a settings file: a named pipe, a device or a folder
// at the path reads as no file (without waiting for a writer) and is never
// replaced by a write.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Copies the value of `key` in `section` into `buffer` (`size` characters
// including the terminator) and returns the characters copied without it.
// A value that does not fit is cut to size - 1 characters.
// Lists: with a null `key`, the names of the keys of `section`; with a null
// `section`, the names of all sections; each name terminated, the list ended
// by a second terminator. A list that does not fit ends with its last name
// cut and two terminators, and the result is size - 2.
// A missing key gives `defaultValue` (null: empty) without its trailing
// blanks, cut the same way. A size of 0 copies nothing and gives 0.
uint32_t ReadProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                           wchar_t* buffer, uint32_t size, const std::string& path);

// A value for a reader that keeps it in `capacity` characters (terminator
// included), as ReadProfileValue gives it.
struct ProfileValue {
  std::wstring text;     // the value (a missing key: `defaultValue` without its trailing blanks)
  size_t length = 0;     // its length in characters, whether or not it fits
  bool tooLong = false;  // more than capacity - 1 characters: `text` is empty
  // Some of the value's bytes (up to a NUL) begin no character of the
  // charset its line is read in (ProfileEncoding.h): `text` holds U+FFFD
  // for them.
  bool undecodable = false;
  // Its line decodes in both UTF-8 and GB18030, its bytes tell neither,
  // and the file is not UTF-8 throughout (ProfileLine::ValueUndecided):
  // `text` is read in the file's charset and may be wrong.
  bool undecided = false;
};

// The value of `key` in `section`, whole, or nothing when it is longer than
// the reader's buffer holds: a value cut to the buffer would name another
// file, folder or channel than the one written there. The same holds for
// the default. A value whose bytes do not decode is given as read, and told
// so, for the caller to decide whether text with U+FFFD in it may be used.
// A null `section` or `key`, or a capacity of 0, gives an empty value.
ProfileValue ReadProfileValue(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                              uint32_t capacity, const std::string& path);

// The integer at the start of the value (read whole, however long):
// optional blanks, an optional sign, decimal digits (none: 0), wrapping on
// overflow as a 32-bit value would.
// A missing key or an empty value gives `defaultValue`.
int32_t ReadProfileInt(const wchar_t* section, const wchar_t* key, int32_t defaultValue, const std::string& path);

// The integer at the start of `text` as ReadProfileInt reads it ("" and
// "abc" are 0, "56xyz" is 56), but without the wrap: nothing when the number
// lies outside the 32-bit range, for readers that check a value's range.
std::optional<int32_t> ParseProfileInt(std::wstring_view text);

// What a read finds at `path`.
enum class ProfileFileState {
  kReadable,    // a settings file
  kMissing,     // nothing there: reads give the defaults, a write creates it
  kNotAFile,    // a named pipe, device, socket or folder: read as no file, never written
  kUnreadable,  // no permission, too large, an I/O error, ill-formed UTF-16, or
                // text in two encodings: read as no file, never written
};
ProfileFileState CheckProfileFile(const std::string& path);

// Sets `key` of `section` to `value`. A null `value` removes the key, a null
// `key` the whole section. False when the file cannot be written (its folder
// missing, say), when `section` is null, or when a name or value would change
// the file's structure (a line break, a key with '=' or starting with '[' or
// ';', a section name with ']'), when the path holds no usable settings
// file (kNotAFile, kUnreadable above), and when the file would grow beyond
// the largest one read (it is then left as it was).
bool WriteProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* value, const std::string& path);

}  // namespace platform
