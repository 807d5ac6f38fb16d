// libFuzzer harness of the framed-message parser (built with -DTQ_FUZZ=ON, clang).
#include <cstdlib>

#include "FrameFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!netfuzz::ParseFrames(data, size)) std::abort();
  return 0;
}
