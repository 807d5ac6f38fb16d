// libFuzzer harness over the four match exports (built with -DTQ_FUZZ=ON and
// clang).
#include <cstddef>
#include <cstdint>

#include "MatchFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fpfuzz::RunMatchFuzzInput(data, size);
}
