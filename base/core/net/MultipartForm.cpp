/*
 * Builds the pieces of a multipart/form-data upload body around content that is sent unchanged.
 * ChooseBoundary runs first and finds a boundary that does not occur in the content.
 * BuildMultipartForm then wraps that boundary and an escaped file name into a head that opens the
 * "filedata" part, and a tail that closes it and adds a "submitted" part.
 */
#include "core/net/MultipartForm.h"

#include <random>

namespace tq {

// Works byte by byte, so UTF-8 sequences pass untouched; for example a"b becomes a%22b.
std::string EscapeFormFileName(std::string_view utf8Name) {
  std::string escaped;
  for (char c : utf8Name) {
    if (c == '"')
      escaped += "%22";
    else if (c == '\r')
      escaped += "%0D";
    else if (c == '\n')
      escaped += "%0A";
    else
      escaped += c;
  }
  return escaped;
}

std::string ChooseBoundary(const std::function<bool(std::string_view)>& contains) {
  std::string boundary(kMultipartBoundary);
  std::random_device entropy;
  std::mt19937_64 random(static_cast<uint64_t>(entropy()) << 32 | entropy());
  // Only the last 14 characters are redrawn; the rest of the default stays as it is.
  const size_t prefix = boundary.size() - 14;
  while (contains(boundary)) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (size_t i = prefix; i < boundary.size(); ++i) boundary[i] = kHex[random() % 16];
  }
  return boundary;
}

MultipartForm BuildMultipartForm(std::string_view boundary, std::string_view utf8Name) {
  const std::string b(boundary);
  MultipartForm form;
  form.contentTypeHeader = "Content-Type: multipart/form-data; boundary=" + b;
  form.head = "--" + b + "\r\n" + "Content-Disposition: form-data; name=\"filedata\"; filename=\"" +
              EscapeFormFileName(utf8Name) + "\"\r\n" + "Content-Type: application/octet-stream; charset=utf-8\r\n" +
              "Content-Transfer-Encoding: binary\r\n" + "\r\n";
  // The leading CRLF belongs to the delimiter, not to the content, so the file's bytes arrive
  // unchanged.
  form.tail = "\r\n--" + b + "\r\n" + "Content-Disposition: form-data; name=\"submitted\"\r\n" + "\r\n" +
              "submit\r\n" + "--" + b + "--\r\n";
  return form;
}

}  // namespace tq
