#pragma once
// The sensor's image record: a 32-byte general header and a 14-byte finger
// header in front of the 152 x 200 pixels.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fpsynth {

constexpr size_t kFirHeaderSize = 46;
constexpr size_t kFirRecordSize = kFirHeaderSize + 152 * 200;

std::vector<uint8_t> WrapFirRecord(const std::vector<uint8_t>& pixels, uint16_t width = 152, uint16_t height = 200);

}  // namespace fpsynth
