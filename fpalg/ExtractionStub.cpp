// Stands in for feature extraction in builds without it, so the library
// still links and every extraction reports failure.
#include "Extraction.h"

namespace zv {

int ExtractTzFromImage(const uint8_t*, uint8_t*) { return 1; }

}  // namespace zv
