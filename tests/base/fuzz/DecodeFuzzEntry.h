#pragma once
// The one entry every decoder fuzzing goes through, shared by the libFuzzer
// harness and the deterministic run in the test suite.
#include <cstddef>
#include <cstdint>

namespace imgfuzz {

// Feeds the data to every decoding entry (images of each type, alpha images,
// page counting and pages, the JPEG header probe and frame decoder). Returns
// false when an entry answered with a code a decoder must not give for bad
// data (anything but 0, 5 and 7).
bool DecodeEverything(const uint8_t* data, size_t size);

}  // namespace imgfuzz
