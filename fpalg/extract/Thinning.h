#pragma once
#include "Canvas.h"

namespace zv {

// Thins the binary ridges (1) inside the 8-pixel margin to one-pixel lines.
void ThinSkeleton(const ImageView& image);

// Removes isolated pixels and spurs of at most five pixels hanging off a
// ridge (or whole pieces of at most six), then thins again.
void PruneSpurs(const ImageView& image);

}  // namespace zv
