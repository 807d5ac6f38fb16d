#pragma once
// The entries that fuzzing of the signing devices' outside input goes
// through, shared by the libFuzzer harnesses and the deterministic run in
// the test suite. Each returns false when a result broke a promise of the
// code under test (a crash or a sanitizer report ends the run on its own).
#include <cstddef>
#include <cstdint>

namespace signfuzz {

// The bytes as a run of device reports (some with their CRC made right, so
// the fuzzer reaches the reassembly) into the datagram assembler.
bool FeedDatagramReports(const uint8_t* data, size_t size);

// The bytes as a peripheral answer and as a sign-screen event.
bool ReadPeerJson(const uint8_t* data, size_t size);

// The bytes as a run of stroke points onto one signature.
bool DrawStrokes(const uint8_t* data, size_t size);

}  // namespace signfuzz
