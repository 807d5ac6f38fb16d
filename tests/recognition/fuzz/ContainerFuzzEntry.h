#pragma once
// One fuzz input through the readers of engine outside data: the packed
// container unpacker (the input as a container file) and the certificate
// result parser (the input as engine text). False when an invariant broke.
#include <cstddef>
#include <cstdint>

namespace recofuzz {

bool ReadEverything(const uint8_t* data, size_t size);

}  // namespace recofuzz
