#pragma once
// The per-pixel formulas every image operation and decoder shares.
#include <cstdint>

namespace tq {

// Grey value of a colour pixel; the weights add up to 256.
inline uint8_t GreyOf(uint32_t b, uint32_t g, uint32_t r) {
  return static_cast<uint8_t>((76 * r + 150 * g + 30 * b) >> 8);
}

// A straight-alpha channel value composed over black.
inline uint8_t OverBlack(uint32_t value, uint32_t alpha) {
  return static_cast<uint8_t>((value * alpha + 127) / 255);
}

// dst moved towards src by opacity/255 (the blend of text and images).
inline uint8_t BlendByte(int32_t dst, int32_t src, int32_t opacity) {
  return static_cast<uint8_t>(dst + (((src - dst) * opacity * 257) >> 16));
}

}  // namespace tq
