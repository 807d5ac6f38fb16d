// libFuzzer harness of the file list parsers (built with -DTQ_FUZZ=ON, clang).
#include <cstdlib>

#include "FileListFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!filelistfuzz::ParseEverything(data, size)) std::abort();
  return 0;
}
