// libFuzzer harness of the container unpacker and the certificate result
// parser (built with -DTQ_FUZZ=ON, clang).
#include <cstdlib>

#include "ContainerFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!recofuzz::ReadEverything(data, size)) std::abort();
  return 0;
}
