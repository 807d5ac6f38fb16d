#pragma once
// The multipart/form-data body of an upload: a head naming the file (part
// "filedata"), the content unchanged, and a tail with the part "submitted".
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tq {

// The boundary every upload uses unless its content holds it.
inline constexpr std::string_view kMultipartBoundary = "---------------------------8f47e588b935c2";

struct MultipartForm {
  std::string contentTypeHeader;  // the whole header line, without CRLF
  std::string head;
  std::string tail;
};

// The file name as it may stand inside the quoted filename parameter: the
// quote, CR and LF percent-encoded, the way browsers send them.
std::string EscapeFormFileName(std::string_view utf8Name);

// `contains` reports whether the content holds the given text. The default
// boundary is kept unless the content holds it; then random ones are drawn
// until one does not occur.
std::string ChooseBoundary(const std::function<bool(std::string_view)>& contains);

MultipartForm BuildMultipartForm(std::string_view boundary, std::string_view utf8Name);

}  // namespace tq
