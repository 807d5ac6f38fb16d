// libFuzzer harnesses of the signing devices' outside input (built with
// -DTQ_FUZZ=ON, clang): one program per entry, chosen at build time.
#include <cstdlib>

#include "SigningFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!TQ_SIGNING_FUZZ_ENTRY(data, size)) std::abort();
  return 0;
}
