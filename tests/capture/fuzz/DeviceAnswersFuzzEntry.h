#pragma once
// The one entry of device-answer fuzzing, shared by the libFuzzer harness
// and the deterministic run in the test suite: a video device whose every
// answer (formats, sizes, rates, controls, buffers, frames) comes from the
// data, driven through format listing, format setting, properties and a
// short stream.
#include <cstddef>
#include <cstdint>

namespace capfuzz {

// False when the engine answered with something it must never give (a list
// longer than its cap, a result code outside its documented ones).
bool DriveDevice(const uint8_t* data, size_t size);

}  // namespace capfuzz
