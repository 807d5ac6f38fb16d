#pragma once
// The one entry frame-parser fuzzing goes through, shared by the libFuzzer
// harness and the deterministic run in the test suite.
#include <cstddef>
#include <cstdint>

namespace netfuzz {

// Feeds the bytes to a parser in pieces whose sizes come from the data
// itself, through both the copying and the direct-fill paths, and checks
// every message against an independent reading of the same stream. False
// when the two disagree.
bool ParseFrames(const uint8_t* data, size_t size);

}  // namespace netfuzz
