#pragma once
// The byte forms an ini file comes in. The line model works on UTF-8; a file
// saved as UTF-16, as editors on the other platform save "Unicode" ini files
// (with a byte-order mark) and some tools write them (without one), is read
// through UTF-8 and written back in its own form, mark or no mark, so it
// never ends up half one, half the other.
#include <string>
#include <string_view>

namespace platform {

enum class ProfileEncoding { kUtf8, kUtf16Le, kUtf16Be, kUtf16LeUnmarked, kUtf16BeUnmarked };

// Why bytes are no settings text that can be written back unchanged.
enum class ProfileTextFault {
  kNone,
  kOddByteCount,       // UTF-16 cut by a byte
  kUnpairedSurrogate,  // UTF-16 with half a character
  kMixedEncodings,     // lines of UTF-16 and of 8-bit text in one file
};

// The file's bytes as UTF-8 text, and the form they came in.
// A file without a byte-order mark is told by its structure, whatever the
// language of its values: its ini lines (a section header "[...]", or a key
// of ASCII characters followed by '=') show when its bytes are read in the
// right form and in no other. As UTF-16 every bracket, '=', line end and key
// character is a unit with a zero byte, which UTF-8 text of an ini file
// never holds; read as UTF-8, a UTF-16 line holds zero bytes and is no ini
// line. A file in which no reading shows an ini line (comments alone) is
// UTF-16 when more than half of its 16-bit units, in one byte order, are
// ASCII characters (U+0001..U+007F), and otherwise UTF-8 (an 8-bit file
// whose bytes are not UTF-8 is kept as it is, byte for byte, where it is not
// changed). A last odd byte does not hide what a UTF-16 file is.
// Anything but kNone is no usable settings file, `utf8` then unset: ill-formed
// UTF-16 (an odd byte count, a lone surrogate) cannot be read back
// unchanged, and a file whose ini lines show in two readings (UTF-16 with
// UTF-8 lines added after it by another program) cannot be read or written
// in one form.
ProfileTextFault DecodeProfileBytes(std::string_view bytes, std::string& utf8, ProfileEncoding& encoding);

// UTF-8 text back in `encoding`, with the byte-order mark when it had one.
std::string EncodeProfileBytes(std::string_view utf8, ProfileEncoding encoding);

}  // namespace platform
