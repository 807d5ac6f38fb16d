/*
 * Follows the header lines of each HTTP reply in a transfer, keeping whether it is bodiless,
 * whether it is chunked, and the Content-Length it gives. Line rejects an unusable length while
 * headers arrive, and Agrees then compares the announced length with the bytes received.
 */
#include "core/net/ReplyLength.h"

#include <charconv>
#include <cstring>
#include <strings.h>

namespace tq {
namespace {

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

bool NameIs(std::string_view name, const char* wanted) {
  // Sizes are compared first, so strncasecmp never reads past either name; the match ignores case.
  return name.size() == strlen(wanted) && strncasecmp(name.data(), wanted, name.size()) == 0;
}

// Digits only, and within 64 bits.
std::optional<uint64_t> ParseLength(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Rejects a sign, inner spaces, trailing text such as "12abc", and values past 64 bits, which
  // from_chars reports as out of range.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

void ReplyLengthCheck::Watch(CurlTransfer& transfer) {
  transfer.WatchHeaders([this](std::string_view line) { return Line(line); });
}

bool ReplyLengthCheck::Line(std::string_view line) {
  if (line.size() >= 5 && strncasecmp(line.data(), "HTTP/", 5) == 0) {
    const size_t space = line.find(' ');
    // The three characters after the first space: "HTTP/1.1 204 No Content" gives "204".
    const std::string_view status = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1, 3);
    *this = ReplyLengthCheck();
    http_ = true;
    bodiless_ = status == "204" || status == "304";
    return true;
  }
  const size_t colon = line.find(':');
  // Lines before any status line are not HTTP headers and are ignored.
  if (!http_ || colon == std::string_view::npos) return true;
  const std::string_view name = line.substr(0, colon);
  if (NameIs(name, "Transfer-Encoding")) {
    chunked_ = true;
    return true;
  }
  if (!NameIs(name, "Content-Length")) return true;
  const std::optional<uint64_t> length = ParseLength(Trimmed(line.substr(colon + 1)));
  // Two different lengths leave no way to tell where the body ends.
  if (!length || (length_ && *length_ != *length)) return false;
  // A repeated equal length, such as 5 and then 5 again, is accepted.
  length_ = length;
  return true;
}

bool ReplyLengthCheck::Agrees(uint64_t received) const {
  if (!length_ || chunked_ || bodiless_) return true;
  return received == *length_;
}

}  // namespace tq
