#pragma once
// Where an image lands on a page: its physical size from its resolution,
// shrunk to the printable area when it is larger, centred on that area. All
// sizes are whole millimetres and the arithmetic is integer, so a page comes
// out the same on every printer of the same printable area.
#include <cstdint>

namespace tq {

struct PrintableArea {
  int32_t widthPixels;  // device pixels
  int32_t heightPixels;
  int32_t widthMm;  // whole millimetres
  int32_t heightMm;
};

struct PagePlacement {
  int32_t widthMm, heightMm;  // the printed size
  int32_t left, top, width, height;  // device pixels from the printable area's corner
};

// `xDpi` or `yDpi` 0 prints one image pixel per device pixel (up to the
// rounding to whole millimetres). False when the area is empty.
bool PlaceImage(int32_t width, int32_t height, int32_t xDpi, int32_t yDpi, const PrintableArea& area,
                PagePlacement* placement);

}  // namespace tq
