#pragma once
// Placement of rotated text: where to start drawing so that the bounding box
// of the turned text has its top-left corner at a given point.
#include <cstdint>
#include <mutex>

#include "TqBase.h"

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

// Measures `text` (not empty) in `font` and places it turned by the font's
// escapement with the top-left corner of its box at (x, y). 0, or 1 when
// there is no GUI application whose font database could measure it. Makes
// no initialised test, so image operations can use it directly.
int32_t LocateText(int32_t x, int32_t y, const wchar_t* text, const TqFontInfo& font, TextPlacement* placed);

// Held while the SDK measures or draws text. Qt's font and glyph caches are
// shared by every thread, and frames are stamped on camera threads while the
// window thread measures and paints; the caches' own locks are futexes that
// thread checkers cannot see, so the SDK orders its text work itself.
std::mutex& TextEngineLock();

}  // namespace tq
