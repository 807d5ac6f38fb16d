#pragma once
#include <array>
#include <cstdint>

#include "Canvas.h"

namespace zv {

// 7 x 7 kernel for orientation code k (1..8), [row][column], summing to 512.
using RidgeKernel = std::array<std::array<int8_t, 7>, 7>;
const RidgeKernel& RidgeKernelFor(int code);

// Filters every pixel of a foreground block inside the 8-pixel margin with
// the kernel of its block's orientation; sums are shifted by 9 and clamped
// to 0..255. Everything else keeps its value.
void EnhanceRidges(const ImageView& image, const BlockMap& map);

// Sets each foreground pixel inside the margin to 1 when it reaches the mean
// of ten samples two pixels across the ridge on both sides (and is not 0),
// else 0; every other pixel becomes 0.
void BinarizeRidges(const ImageView& image, const BlockMap& map);

}  // namespace zv
