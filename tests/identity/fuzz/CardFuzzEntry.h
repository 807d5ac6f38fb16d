#pragma once
// The one entry every fuzzing of card data goes through, shared by the
// libFuzzer harness and the deterministic run in the test suite.
#include <cstddef>
#include <cstdint>

namespace cardfuzz {

// Feeds the data to what takes card data from devices apart: the text block
// parse (the first 256 bytes), the CH9326 read reply gathering (in chunks
// whose sizes the data chooses) and the vendor text conversion. Returns false
// when a result breaks a rule of the record (a field longer than its slot).
bool ParseEverything(const uint8_t* data, size_t size);

}  // namespace cardfuzz
