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

// The file's bytes as UTF-8 text, and the form they came in.
// A file without a byte-order mark is UTF-16 when it plainly is: more than
// half of its 16-bit units, in one byte order, are ASCII characters
// (U+0001..U+007F). An ini text is mostly ASCII (brackets, key names, '=',
// digits, line ends), so as UTF-16 it passes in its own byte order; as UTF-8
// or any 8-bit text it never does, since that would take a zero byte in every
// other position. Any other file is UTF-8 (an 8-bit file whose bytes are not
// UTF-8 is kept as it is, byte for byte, where it is not changed).
// False when a UTF-16 file is ill-formed (an odd byte count, a lone
// surrogate): it cannot be read back unchanged, so it is no usable settings
// file.
bool DecodeProfileBytes(std::string_view bytes, std::string& utf8, ProfileEncoding& encoding);

// UTF-8 text back in `encoding`, with the byte-order mark when it had one.
std::string EncodeProfileBytes(std::string_view utf8, ProfileEncoding encoding);

}  // namespace platform
