#pragma once
// Card data as the readers hand it over: text blocks built field by field,
// photo and fingerprint blocks with recognisable contents.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace idtest {

using TextBlock = std::array<uint8_t, 256>;

// A block of spaces (UTF-16LE) with the given card-type character at byte
// 248 (a space for a resident card).
TextBlock BlankBlock(char16_t cardType = u' ');
// Writes text as UTF-16LE at the byte offset, padded with spaces to `bytes`.
void PutField(TextBlock& block, size_t offset, size_t bytes, const std::u16string& text);

struct ResidentCard {
  std::u16string name = u"张三";
  std::u16string sex = u"1";
  std::u16string nation = u"01";
  std::u16string birth = u"19900105";
  std::u16string address = u"北京市东城区景山前街4号";
  std::u16string number = u"110101199001051234";
  std::u16string authority = u"北京市公安局东城分局";
  std::u16string validFrom = u"20150312";
  std::u16string validTo = u"20250312";
};
TextBlock ResidentBlock(const ResidentCard& card);

// A photo block whose decoded picture (by the fake decoders) is uniformly
// blue, green, red; 1024 bytes.
std::vector<uint8_t> PhotoBlock(uint8_t blue = 40, uint8_t green = 80, uint8_t red = 160);
// Two 512-byte records: bytes of the first are 0x11, of the second 0x22.
std::vector<uint8_t> FingerprintBlock();

}  // namespace idtest
