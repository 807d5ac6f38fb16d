#pragma once
// Process-wide state of the SDK: the initialisation count and the flags word.
#include <cstdint>

namespace tq {

bool SdkInitialised();

}  // namespace tq
