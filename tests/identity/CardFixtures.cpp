/*
 * Builds the byte blocks the card parsers read: 256-byte text blocks of little-endian UTF-16
 * fields over a background of spaces, a photo block whose first three bytes carry the colour and
 * whose rest is 0x5A, and a fingerprint block of two halves.
 */
#include "CardFixtures.h"

namespace idtest {

TextBlock BlankBlock(char16_t cardType) {
  TextBlock block;
  for (size_t i = 0; i < block.size(); i += 2) {
    block[i] = ' ';
    block[i + 1] = 0;
  }
  // The card-type unit is written after the fill so it replaces the space at bytes 248 and 249.
  block[248] = static_cast<uint8_t>(cardType & 0xff);
  block[249] = static_cast<uint8_t>(cardType >> 8);
  return block;
}

void PutField(TextBlock& block, size_t offset, size_t bytes, const std::u16string& text) {
  // Text longer than bytes / 2 units is cut off, and an odd byte count drops its last byte, e.g.
  // bytes 3 writes one unit.
  for (size_t i = 0; i < bytes / 2; ++i) {
    const char16_t unit = i < text.size() ? text[i] : u' ';
    block[offset + 2 * i] = static_cast<uint8_t>(unit & 0xff);
    block[offset + 2 * i + 1] = static_cast<uint8_t>(unit >> 8);
  }
}

TextBlock ResidentBlock(const ResidentCard& card) {
  TextBlock block = BlankBlock();
  PutField(block, 0, 30, card.name);
  PutField(block, 30, 2, card.sex);
  PutField(block, 32, 4, card.nation);
  PutField(block, 36, 16, card.birth);
  PutField(block, 52, 70, card.address);
  PutField(block, 122, 36, card.number);
  PutField(block, 158, 30, card.authority);
  PutField(block, 188, 16, card.validFrom);
  PutField(block, 204, 16, card.validTo);
  return block;
}

std::vector<uint8_t> PhotoBlock(uint8_t blue, uint8_t green, uint8_t red) {
  std::vector<uint8_t> photo(1024, 0x5A);
  photo[0] = blue;
  photo[1] = green;
  photo[2] = red;
  return photo;
}

std::vector<uint8_t> FingerprintBlock() {
  std::vector<uint8_t> block(1024, 0x11);
  std::fill(block.begin() + 512, block.end(), 0x22);
  return block;
}

}  // namespace idtest
