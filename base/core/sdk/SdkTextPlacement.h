#pragma once
// Placement of rotated text: where to start drawing so that the bounding box
// of the turned text has its top-left corner at a given point.
#include <cstdint>

namespace tq {

struct TextPlacement {
  int32_t x = 0;       // drawing origin
  int32_t y = 0;
  int32_t width = 0;   // bounding box of the turned text
  int32_t height = 0;
};

// `escapement` in tenths of a degree counter-clockwise (any value; taken
// modulo 3600); `cx`, `cy` the unturned extent of the text.
TextPlacement PlaceTurnedText(int32_t x, int32_t y, int32_t escapement, int32_t cx, int32_t cy);

}  // namespace tq
