#pragma once
// The body length an HTTP reply announces, read from its header lines as
// they arrive, so a download can refuse a reply whose Content-Length is not
// a number, does not fit, or disagrees with the body that came. libcurl
// takes an overflowing length as "unknown" and would store whatever arrives.
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/net/CurlTransfer.h"

namespace tq {

class ReplyLengthCheck {
 public:
  // Watches the header lines of the transfer; after CurlTransfer::Begin,
  // which clears it. A header line with an unusable length aborts the
  // transfer.
  void Watch(CurlTransfer& transfer);

  // Takes one header line (ending included); false for an announced length
  // that cannot be used. A status line starts a new reply: the replies of
  // redirects and interim replies do not count.
  bool Line(std::string_view line);

  // Whether a body of `received` bytes is the one the last reply announced;
  // true when it announced none, or framed its body in chunks.
  bool Agrees(uint64_t received) const;

 private:
  bool http_ = false;  // a status line was seen: these are HTTP headers
  bool bodiless_ = false;  // 204 or 304: no body, whatever the length says
  bool chunked_ = false;
  std::optional<uint64_t> length_;
};

}  // namespace tq
