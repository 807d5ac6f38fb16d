#pragma once
// The face records handed out by every face back-end.
#include <cstdint>

#include "TqBase.h"

namespace tq {

// Values e0..e15 of a detected face: e0..e3 its box in pixels of the
// picture, the rest the engine's.
struct FaceValues {
  int32_t e[16];
};

// The record of a face: its box enlarged by a quarter of its size on every
// side and cut to the picture (width x height), then e12..e14, e4..e11,
// -1, -1, e15 and 0.
void FillFaceRecord(const FaceValues& face, int32_t width, int32_t height, FaceRecord& record);

}  // namespace tq
