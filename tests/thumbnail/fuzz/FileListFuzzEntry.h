#pragma once
// The one entry file list fuzzing goes through, shared by the libFuzzer
// harness and the deterministic run in the test suite.
#include <cstddef>
#include <cstdint>

namespace filelistfuzz {

// Parses the data as a file list block and as a uri-list. Returns false when
// a result breaks what the parsers promise (a name longer than the data it
// came from, or a block the builder made that does not read back).
bool ParseEverything(const uint8_t* data, size_t size);

}  // namespace filelistfuzz
