#pragma once
// The byte forms an ini file comes in. The line model works on 8-bit text; a
// file saved as UTF-16, as editors on the other platform save "Unicode" ini
// files (with a byte-order mark) and some tools write them (without one), is
// read through UTF-8 and written back in its own form, mark or no mark, so it
// never ends up half one, half the other. An 8-bit file is UTF-8, or was
// written in a legacy code page: programs on a Chinese system write their
// settings in GB18030 (GBK), and so do older editors, also into a UTF-8 file
// (one value added or changed), and a stray byte gets into either. A file
// valid UTF-8 throughout is UTF-8; in any other, lines are kept in their
// own bytes and each is read in the charset it shows, so one odd line
// leaves every other value as it was written; only names and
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
// An 8-bit file with the UTF-8 mark, or valid UTF-8 throughout, is UTF-8,
// every line of it, as editors read it (a legacy GB18030 file whose bytes
// happen to be valid UTF-8 too, a few short values, is then UTF-8 as well).
// Any other 8-bit file is judged line by line, as its lines may come from
// more than one editor. GB18030 takes almost any pair of bytes from 0x81
// up, so UTF-8 text often decodes in it, and short GB18030 text is often
// valid UTF-8: validity alone does not tell the two apart, what each
// reading gives does. A line holding more than ASCII shows the charset it
// was written in:
//   - valid in one of UTF-8 and GB18030 alone, that one; but a line valid
//     in GB18030 and in UTF-8 but for one byte (a UTF-8 line with a stray
//     byte, or GB18030 text) counts for GB18030 and is read in the file's;
//   - valid in both, the one whose text the other reading shows signs of,
//     nothing with neither sign or with both (undecided). GB18030 Chinese
//     read as UTF-8 gives two-byte characters of unrelated blocks next to
//     one another or to wider characters, or characters of four bytes
//     beyond plane 3; UTF-8 shows in a run of letters of one alphabet (a
//     Russian, Greek, Hebrew or Arabic word, which two hanzi hardly ever
//     read as), in a character of four bytes of planes 1 to 3 (emoji, CJK
//     extensions), and in text of three- and four-byte characters that
//     reads in GB18030 with characters outside GB2312 (GBK text alone has
//     them too, and is no such text);
//   - valid in neither, the one that leaves fewer of its bytes undecoded
//     (nothing on a tie).
// The file's charset, kUtf8 or kGb18030 in `encoding`, is the one most
// lines show, undecided lines counting for neither; on a tie the one the
// first of them shows (lines a shell appends come last); UTF-8 when no line
// counts. Where the system has no GB18030 converter every 8-bit file is
// UTF-8. Each line is then read as ReadProfileLine says.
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

// How a line of a file whose charset is `file` is read.
struct ProfileLineReading {
  ProfileCharset charset;
  // The line decodes in both charsets and its bytes show neither (see
  // DecodeProfileBytes): it is read in the file's, which may be wrong in a
  // file whose lines are in both.
  bool undecided;
};
// A line that shows a charset (see DecodeProfileBytes) is read in it, any
// other line in the file's. In a UTF-8 file (`utf8File`: marked, valid
// UTF-8 throughout, or UTF-16 text read through UTF-8) a line valid in
// UTF-8 is UTF-8 and nothing is judged; where the system has no GB18030
// converter every line is read in `file`.
ProfileLineReading ReadProfileLine(std::string_view line, ProfileCharset file, bool utf8File);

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
