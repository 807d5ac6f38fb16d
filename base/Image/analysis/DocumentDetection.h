#pragma once
// Finding documents: bright sheets on a darker desk. The picture is reduced
// to black and white, opened to drop specks, and the outer contours that are
// large enough and reach the middle of the picture (or cover much of it) are
// taken as documents; each one's outline gets its minimum-area rectangle.
#include <vector>

#include <opencv2/core.hpp>

#include "core/image/ImageRecord.h"

namespace tq {

// Whether a contour found in a view of `size` is large enough and placed so
// that it can be a document: area at least 6000 and 0.5 % of the view, and a
// point in the central box (a tenth in from every edge) or an area of at
// least 36 % of the view. The edge clean-up of binarisation uses the same
// rule for the outlines it erases.
bool ContourLooksLikeDocument(const std::vector<cv::Point>& contour, cv::Size size);

// Erosion then dilation with a 5 x 5 square, in place.
void OpenView(cv::Mat& view);

// The main document's quadrilateral in the image's ROI. 3: null argument;
// 16: nothing found; 3 or 7 when working copies cannot be made.
TqResult FindObjectRegion(const TqImageRec* image, TqRegionPos* region);

// Up to min(capacity, TQ_MAX_REGIONS) document quadrilaterals; never writes
// more. *count receives how many; 0 is still result 0.
TqResult FindMultiObjectRegions(const TqImageRec* image, TqRegionPos* regions, int32_t capacity, int32_t* count);

}  // namespace tq
