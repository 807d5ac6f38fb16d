#pragma once
#include <cstdint>

namespace zv {

// Enlarges the 152 x 200 sensor pixels at the start of the canvas by 128/93
// onto the 216 x 288 canvas at 500 dpi: the 209 x 275 result sits at columns
// 3..211 and rows 6..280, everything around it is white (255).
void ResampleSensorImage(uint8_t* canvas);

}  // namespace zv
