#pragma once
// MD5 digests (RFC 1321), the 16 bytes in the standard order.
#include <array>
#include <cstdint>
#include <span>

namespace tq {

std::array<uint8_t, 16> Md5Digest(std::span<const uint8_t> data);

}  // namespace tq
