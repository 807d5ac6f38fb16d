#pragma once
// The byte forms an ini file comes in. The line model works on UTF-8; a file
// saved as UTF-16 (with its byte-order mark, either byte order), as editors
// on the other platform save "Unicode" ini files, is read through UTF-8 and
// written back in its own form, so it never ends up half one, half the other.
#include <string>
#include <string_view>

namespace platform {

enum class ProfileEncoding { kUtf8, kUtf16Le, kUtf16Be };

// The file's bytes as UTF-8 text, and the form they came in. False when a
// UTF-16 file is ill-formed (an odd byte count, a lone surrogate): it cannot
// be read back unchanged, so it is no usable settings file.
bool DecodeProfileBytes(std::string_view bytes, std::string& utf8, ProfileEncoding& encoding);

// UTF-8 text back in `encoding`, with the byte-order mark for UTF-16.
std::string EncodeProfileBytes(std::string_view utf8, ProfileEncoding encoding);

}  // namespace platform
