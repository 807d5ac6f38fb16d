// libFuzzer harness of the image decoders (built with -DTQ_FUZZ=ON, clang).
#include <cstdlib>

#include "DecodeFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!imgfuzz::DecodeEverything(data, size)) std::abort();
  return 0;
}
