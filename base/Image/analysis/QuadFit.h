#pragma once
// The smallest rectangle around the marked pixels of a view, found by trying
// 900 orientations (every tenth of a degree of a quarter turn).
#include <vector>

#include <opencv2/core.hpp>

#include "TqBase.h"

namespace tq {

// Marked pixels (value 128 or more) of an 8-bit view, row 0 first, each row
// from the left, leaving out pixels that lie between two marked neighbours
// in any of the four directions: only outline points remain.
std::vector<cv::Point> CollectMarkedPoints(const cv::Mat& view);

// Minimum-area rectangle of the points, corners in the points' coordinates
// (rounded to whole pixels). 16: no points, or points without width or
// height.
TqResult FindMinAreaQuad(const std::vector<cv::Point>& points, TqRegionPos* quad);

// The two above on marks whose rows run bottom-up, cut from a larger view of
// `viewRows` rows at `offset` (x, and rows from the bottom): the corners come
// back in the view's top-down coordinates, y = viewRows - 1 - v.
TqResult FitQuadToMarkedPixels(const cv::Mat& marks, cv::Point offset, int viewRows, TqRegionPos* quad);

}  // namespace tq
