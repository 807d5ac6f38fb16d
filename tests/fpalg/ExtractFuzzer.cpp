// libFuzzer harness over feature extraction: any bytes become the 152 x 200
// sensor pixels (repeated to fill them), which must give a checked record
// or a refusal with the record left zero.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fpalg/Extraction.h"
#include "fpalg/Record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> pixels(zv::kSensorPixels);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = data[i % size];
  uint8_t tz[256];
  if (zv::ExtractTzFromImage(pixels.data(), tz) == 0) {
    if (!zv::CheckTzRecordSum(tz) || tz[1] == 0 || tz[1] > 27) std::abort();
  } else {
    for (uint8_t b : tz) {
      if (b != 0) std::abort();
    }
  }
  return 0;
}
