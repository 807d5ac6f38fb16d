#pragma once
// Codes drawn by the zint command-line tool (outside the project), turned
// and pasted on white grey pages for the shipped barcode engine's tests.
#include <cstdint>
#include <string>
#include <vector>

#include "TqBase.h"

namespace recotest {

// One symbology as zint makes it and as the SDK reports it.
struct ZintSymbology {
  const char* name;
  std::vector<std::string> zintOptions;  // -b and the like
  std::string data;                      // UTF-8, as given to zint
  std::wstring text;                     // as read back
  int32_t type;                          // TQ_BARCODE_...
};

// Code 128, Code 39, EAN-13, QR Code (Chinese text), Data Matrix, PDF417.
const std::vector<ZintSymbology>& ZintSymbologies();

// An 8-bit grey picture, rows top-down.
struct GreyPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
};

// The symbol zint draws at `scale` (its --scale), black on white, without
// quiet zones of its own beyond what zint adds. Made once per symbology and
// scale and kept; an empty picture when zint cannot be run.
const GreyPicture& ZintSymbol(const ZintSymbology& symbology, int32_t scale);

// The picture turned by `degrees` clockwise (any angle; 90, 180 and 270
// exactly), on white.
GreyPicture Turned(const GreyPicture& picture, int32_t degrees);

// A white grey page with pictures pasted at their positions.
struct Pasted {
  const GreyPicture* picture;
  int32_t x;
  int32_t y;
};
TqImage GreyPage(int32_t width, int32_t height, const std::vector<Pasted>& pictures);

}  // namespace recotest
