// libFuzzer harness of the card data parsers (built with -DTQ_FUZZ=ON, clang).
#include <cstdlib>

#include "CardFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!cardfuzz::ParseEverything(data, size)) std::abort();
  return 0;
}
