#pragma once
// The byte forms an ini file comes in. The line model works on 8-bit text; a
// file saved as UTF-16, as editors on the other platform save "Unicode" ini
// files (with a byte-order mark) and some tools write them (without one), is
// read through UTF-8 and written back in its own form, mark or no mark, so it
// never ends up half one, half the other. An 8-bit file is UTF-8, or was
// written in a legacy code page: programs on a Chinese system write their
// settings in GB18030 (GBK), and so do older editors, also into a UTF-8 file
// (one value added or changed), and a stray byte gets into either. Its lines
// are kept in their own bytes and each is read in the charset it is in, so
// one odd line leaves every other value as it was written; only names and
// values are decoded, so a value that does not decode (a file in another
// code page, Latin-1 say) still keeps its bytes wherever it is not changed.
#include <string>
#include <string_view>

namespace platform {

enum class ProfileEncoding { kUtf8, kUtf16Le, kUtf16Be, kUtf16LeUnmarked, kUtf16BeUnmarked, kGb18030 };

// What the bytes of a line are in: UTF-8 (every line of a UTF-16 file
// too), or GB18030 as the file holds them; a document's charset is the one
// most of its lines are in, and lines it adds or changes are in that one.
enum class ProfileCharset { kUtf8, kGb18030 };
ProfileCharset CharsetOf(ProfileEncoding encoding);

// Why bytes are no settings text that can be written back unchanged.
enum class ProfileTextFault {
  kNone,
  kOddByteCount,       // UTF-16 cut by a byte
  kUnpairedSurrogate,  // UTF-16 with half a character
  kMixedEncodings,     // lines of UTF-16 and of 8-bit text in one file
};

// The file's bytes as the line model's text, and the form they came in.
// A file without a byte-order mark is told by its structure, whatever the
// language of its values: its ini lines (a section header "[...]", or a key
// of ASCII characters followed by '=') show when its bytes are read in the
// right form and in no other (a line ends at LF, CR LF or CR, in any
// form). As UTF-16 every bracket, '=', line end and key
// character is a unit with a zero byte, which UTF-8 text of an ini file
// never holds; read as UTF-8, a UTF-16 line holds zero bytes and is no ini
// line. A file in which no reading shows an ini line (comments alone) is
// UTF-16 when more than half of its 16-bit units, in one byte order, are
// ASCII characters (U+0001..U+007F), and otherwise 8-bit. A last odd byte
// does not hide what a UTF-16 file is.
// An 8-bit file is judged line by line, as its lines may come from more
// than one editor. Its charset, kUtf8 or kGb18030 in `encoding`, is the one
// most of its lines are in: a line holding more than ASCII counts for UTF-8
// when it is valid UTF-8, else for GB18030 when it decodes whole in GB18030,
// else for the one of the two that leaves fewer of its bytes undecoded (for
// neither on a tie), and the file is GB18030 when more lines count for
// GB18030 than for UTF-8. A file with the UTF-8 mark, and every file where
// the system has no GB18030 converter, are UTF-8 whatever their lines hold.
// A line valid in UTF-8 counts for UTF-8 even when it decodes in GB18030
// too: GB18030 takes almost any pair of bytes from 0x81 up, so UTF-8 Chinese
// decodes in it about half the time, whereas GB18030 text is valid UTF-8
// only now and then, for a character or two. Each line is then read as
// LineCharset says.
// `text` is what the line model works on: UTF-8 for UTF-16 files (line
// ends, whichever they are, carried over), the bytes themselves for 8-bit
// files.
// Anything but kNone is no usable settings file, `text` then unset: ill-formed
// UTF-16 (an odd byte count, a lone surrogate) cannot be read back
// unchanged, and a file whose ini lines show in two readings (UTF-16 with
// UTF-8 lines added after it by another program) cannot be read or written
// in one form.
ProfileTextFault DecodeProfileBytes(std::string_view bytes, std::string& text, ProfileEncoding& encoding);

// Whether the system converts GB18030. Where it does not, 8-bit files are
// UTF-8 throughout, their stray bytes kept.
bool Gb18030Available();

// The charset a line of an 8-bit file whose charset is `file` is read in:
// the file's where the line decodes whole in it, else the other one where
// it decodes whole there (a value another editor added), else the one that
// leaves fewer of its bytes undecoded, the file's on a tie. So a line of a
// GB18030 file that happens to be valid UTF-8 too reads as GB18030, and a
// UTF-8 line with one stray byte reads as UTF-8 but for that byte.
ProfileCharset LineCharset(std::string_view line, ProfileCharset file);

// The line model's text back in `encoding`, with the byte-order mark when it
// had one.
std::string EncodeProfileBytes(std::string_view text, ProfileEncoding encoding);

// Names and values in a charset. A byte that begins no character of the
// charset (a stray byte, a sequence GB18030 does not map) reads as U+FFFD.
std::wstring DecodeProfileText(std::string_view bytes, ProfileCharset charset);
// Text in the charset; a value that is no Unicode scalar value as U+FFFD.
std::string EncodeProfileText(std::wstring_view text, ProfileCharset charset);
// Whether every byte belongs to a character of the charset.
bool DecodesWhole(std::string_view bytes, ProfileCharset charset);
// The bytes for a message: characters as they are, a NUL as \0, another
// control character (a tab aside) or a byte that begins no character as \xHH.
std::wstring ShowProfileBytes(std::string_view bytes, ProfileCharset charset);
// Where the first `ascii` character lies, never a byte inside a character
// (a GB18030 character's second byte may be '[', ']' or a backslash); npos if none.
size_t FindProfileChar(std::string_view bytes, char ascii, ProfileCharset charset);

}  // namespace platform
