#pragma once
// Base64 text of bytes (the standard alphabet with "=" padding, no line
// breaks), as the codec exports and the peripheral records use it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tq {

// Characters of the text for `size` bytes: 4 per started group of 3.
constexpr uint64_t Base64TextLength(uint64_t size) { return (size / 3) * 4 + (size % 3 ? 4 : 0); }

// Writes exactly Base64TextLength(data.size()) characters, no terminator.
void EncodeBase64(std::span<const uint8_t> data, char* text);
std::string EncodeBase64(std::span<const uint8_t> data);

// Bytes that DecodeBase64 writes for a text of `size` characters. Judged from
// the "=" positions of the last group alone: text without padding is taken
// as it stands (2 or 3 characters left over give 1 or 2 bytes).
size_t Base64DataLength(const char* text, size_t size);

// Writes Base64DataLength(text, size) bytes. The text is not validated:
// characters outside the alphabet, and "=" before the last group, decode as
// zero bits.
void DecodeBase64(const char* text, size_t size, uint8_t* data);

}  // namespace tq
