#pragma once
// One fuzz input driven through the four match exports. Shared by the
// libFuzzer harness and the deterministic smoke test.
#include <cstddef>
#include <cstdint>

namespace fpfuzz {

// Input: mode byte, level byte, then record bytes (templates, then the
// feature) or, in raw mode, the texts themselves. Records get their
// checksums patched (unless the mode says not to) so that inputs pass the
// loaders' first check. Aborts when an export answers outside its codes.
int RunMatchFuzzInput(const uint8_t* data, size_t size);

}  // namespace fpfuzz
