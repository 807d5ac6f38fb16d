#pragma once
// The blank front and back of a resident identity card (337 x 212 JPEG
// pictures compiled into TqBase), on which the card images are composed.
#include <cstdint>

namespace tq {

inline constexpr uint32_t kCardFrontPictureId = 126;
inline constexpr uint32_t kCardBackPictureId = 127;

// Registers both pictures as resources of TqBase (once per process).
void RegisterCardPictures();

}  // namespace tq
