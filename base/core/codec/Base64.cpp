/*
 * Encodes bytes to standard Base64 and decodes them back, using the 64-character alphabet and a
 * 256-entry reverse table built from it at compile time. The encoder packs each 3 bytes into 24
 * bits and writes four sextets, padding a short tail with '='. The decoder reads every group but
 * the last as four characters. LastGroupBytes then decides what the final 1 to 4 characters hold,
 * and Base64DataLength uses the same rule, so its count matches what DecodeBase64 writes.
 */
#include "core/codec/Base64.h"

#include <array>

namespace tq {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<uint8_t, 256> MakeValues() {
  std::array<uint8_t, 256> values{};
  // Characters outside the alphabet, '=' included, keep the zero the array starts with, so they
  // decode as sextet 0.
  for (int i = 0; i < 64; ++i) values[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
  return values;
}
constexpr std::array<uint8_t, 256> kValues = MakeValues();

uint32_t Sextet(char c) { return kValues[static_cast<uint8_t>(c)]; }

uint32_t Group(const char* text) {
  return Sextet(text[0]) << 18 | Sextet(text[1]) << 12 | Sextet(text[2]) << 6 | Sextet(text[3]);
}

// Bytes carried by the last group of 1 to 4 characters.
size_t LastGroupBytes(const char* group, size_t count) {
  if (count < 2 || group[0] == '=' || group[1] == '=') return 0;
  if (count == 2) return 1;
  if (count == 3) return group[2] == '=' ? 1 : 2;
  if (group[2] == '=') return group[3] == '=' ? 1 : 0;
  return group[3] == '=' ? 2 : 3;
}

}  // namespace

void EncodeBase64(std::span<const uint8_t> data, char* text) {
  size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    const uint32_t bits = uint32_t{data[i]} << 16 | uint32_t{data[i + 1]} << 8 | data[i + 2];
    *text++ = kAlphabet[bits >> 18];
    *text++ = kAlphabet[(bits >> 12) & 63];
    *text++ = kAlphabet[(bits >> 6) & 63];
    *text++ = kAlphabet[bits & 63];
  }
  const size_t left = data.size() - i;
  if (left == 0) return;
  const uint32_t bits = uint32_t{data[i]} << 16 | (left == 2 ? uint32_t{data[i + 1]} << 8 : 0);
  *text++ = kAlphabet[bits >> 18];
  *text++ = kAlphabet[(bits >> 12) & 63];
  *text++ = left == 2 ? kAlphabet[(bits >> 6) & 63] : '=';
  *text = '=';
}

std::string EncodeBase64(std::span<const uint8_t> data) {
  std::string text(Base64TextLength(data.size()), '\0');
  EncodeBase64(data, text.data());
  return text;
}

size_t Base64DataLength(const char* text, size_t size) {
  if (size == 0) return 0;
  // Every group but the last is full: 8 characters give full = 1 and a last group of 4, while 9
  // give full = 2 and a last group of 1.
  const size_t full = (size - 1) / 4;
  return full * 3 + LastGroupBytes(text + full * 4, size - full * 4);
}

void DecodeBase64(const char* text, size_t size, uint8_t* data) {
  if (size == 0) return;
  const size_t full = (size - 1) / 4;
  for (size_t g = 0; g < full; ++g, text += 4) {
    const uint32_t bits = Group(text);
    *data++ = static_cast<uint8_t>(bits >> 16);
    *data++ = static_cast<uint8_t>(bits >> 8);
    *data++ = static_cast<uint8_t>(bits);
  }
  const size_t count = size - full * 4;
  const size_t bytes = LastGroupBytes(text, count);
  // Absent characters are filled with 'A' (sextet 0), so Group can always read four.
  char group[4] = {'A', 'A', 'A', 'A'};
  for (size_t i = 0; i < count; ++i) group[i] = text[i];
  const uint32_t bits = Group(group);
  for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<uint8_t>(bits >> (16 - 8 * i));
}

}  // namespace tq
