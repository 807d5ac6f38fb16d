// libFuzzer harness of the camera engine against a device that answers
// anything (built with -DTQ_FUZZ=ON, clang).
#include <cstdlib>

#include "DeviceAnswersFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!capfuzz::DriveDevice(data, size)) std::abort();
  return 0;
}
