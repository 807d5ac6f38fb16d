#pragma once
#include "Canvas.h"

namespace zv {

// Orientation codes 1..8: ridges at (9 - k) x 22.5 degrees (mod 180) in
// image axes: 1 horizontal, 5 vertical, 7 at 45 degrees (down to the right).
constexpr int kOrientationCodes = 8;

// Replaces the entry of every inner foreground block of the map with the
// orientation code of its ridges, estimated from Sobel gradients and
// smoothed by a 5 x 5 block median of the doubled-angle planes.
void ComputeOrientationField(const ImageView& image, const BlockMap& map);

// The steps of the estimate, open for tests. Planes hold 100 - 100 cos 2a
// and 100 - 100 sin 2a of the gradient direction a.
void BlockGradientPlanes(int32_t vxy, int32_t vd, uint8_t& cosPlane, uint8_t& sinPlane);
int OrientationCodeFromPlanes(int cosPlane, int sinPlane);

}  // namespace zv
