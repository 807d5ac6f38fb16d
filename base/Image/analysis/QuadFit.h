#pragma once
// The smallest rectangle around a set of marked pixels, found by trying
// 900 orientations (every tenth of a degree of a quarter turn).
#include <vector>

#include <opencv2/core.hpp>

#include "TqBase.h"

namespace tq {

// Of the marked pixels (any order, repeats allowed), those that do not lie
// between two marked neighbours in any of the four directions (left-right,
// up-down, both diagonals): only outline points remain, row 0 first, each
// row from the left.
std::vector<cv::Point> OutlinePoints(std::vector<cv::Point> marked);

// Minimum-area rectangle of the points, corners in the points' coordinates
// (rounded to whole pixels). 16: no points, or points without width or
// height.
TqResult FindMinAreaQuad(const std::vector<cv::Point>& points, TqRegionPos* quad);

// The two above on marked pixels of a view whose rows run bottom-up and that
// has `viewRows` rows. The fit is worked out relative to `origin` (the
// corner of the marks' box, or 0, 0 for the whole view); the corners come
// back in the view's top-down coordinates, y = viewRows - 1 - v.
TqResult FitQuadToMarkedPoints(std::vector<cv::Point> marked, cv::Point origin, int viewRows, TqRegionPos* quad);

}  // namespace tq
