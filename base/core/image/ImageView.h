#pragma once
// OpenCV headers laid over an image's own pixels (no copy). The rows of such
// a matrix are in memory order: matrix row 0 is the BOTTOM row of the
// picture. Operations that do not care about up and down (colour, threshold,
// filters) use them as they are; geometry converts with PictureY().
#include <opencv2/core.hpp>

#include "core/image/ImageRecord.h"

namespace tq {

inline int CvTypeOf(const TqImageRec& image) { return image.type == TQ_IMAGE_COLOR ? CV_8UC3 : CV_8UC1; }

// The whole image, memory order.
inline cv::Mat MemoryMat(const TqImageRec& image) {
  return cv::Mat(image.height, image.width, CvTypeOf(image), image.bits, static_cast<size_t>(image.widthStep));
}
inline cv::Mat MemoryMat(const TqAlphaImageRec& image) {
  return cv::Mat(image.height, image.width, CV_8UC4, image.bits, static_cast<size_t>(image.widthStep));
}

// A rectangle given in picture coordinates, as rows of the memory-order matrix.
inline cv::Rect MemoryRect(const ImageROI& roi, int32_t height) {
  return cv::Rect(roi.left, height - roi.bottom, roi.right - roi.left, roi.bottom - roi.top);
}

// The image's ROI, memory order.
template <typename Image>
inline cv::Mat MemoryRoiMat(const Image& image) {
  return MemoryMat(image)(MemoryRect(image.roi, image.height));
}

// Picture row of memory row y in a matrix of `rows` rows (its own inverse).
inline int PictureY(int memoryY, int rows) { return rows - 1 - memoryY; }

}  // namespace tq
