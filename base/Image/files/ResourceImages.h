#pragma once
// Pictures kept as resources of a module, found by module name and id.
#include <cstdint>

#include "core/image/ImageRecord.h"

namespace tq {

// `module` null means TqBase itself; only the low 16 bits of `id` count.
// 3: null output, bad type, no such resource; 15: the resource cannot be
// read or decoded; the codes of image creation.
TqResult DecodeResourceImage(const char* module, uint32_t id, int32_t type, TqImageRec** out);
TqResult DecodeResourceAlphaImage(const char* module, uint32_t id, TqAlphaImageRec** out);

}  // namespace tq
