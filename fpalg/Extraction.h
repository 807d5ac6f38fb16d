#pragma once
#include <cstdint>

namespace zv {

constexpr int kSensorWidth = 152;
constexpr int kSensorHeight = 200;
constexpr int kSensorPixels = kSensorWidth * kSensorHeight;  // 30,400

// Turns the 152 x 200 sensor pixels (8-bit grey, rows in stored order) into
// one TzRecord at the start of the 256-byte tz, whose rest stays zero.
// Returns 0 on success, non-zero when no usable feature could be made.
int ExtractTzFromImage(const uint8_t* pixels, uint8_t tz[256]);

}  // namespace zv
