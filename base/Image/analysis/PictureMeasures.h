#pragma once
// Measures of whole pictures: how much two pictures differ (move tracking),
// how sharp a picture is and how noisy.
#include <opencv2/core.hpp>

#include "core/image/ImageRecord.h"

namespace tq {

// Peak signal-to-noise ratio of two 8-bit matrices of one shape, in dB; 0
// when they are equal.
double ComputePsnr(const cv::Mat& first, const cv::Mat& second);

// The smallest likeness two pictures that differ at all can have. It lies
// above the 0 of identical pictures and above the half decibel under which
// move tracking takes a comparison as "no change".
constexpr double kLeastDiversityOfDifferentPictures = 1.0;

// Likeness of the two ROIs (TqGetImageDiversity). 3: null argument, same
// image, types differ, ROI sizes differ; 3 or 7 for working copies.
TqResult CompareImageDiversity(const TqImageRec* first, const TqImageRec* second, double* diversity);

// Standard deviation of the absolute 3 x 3 Laplacian of the grey ROI.
TqResult MeasureImageClarity(const TqImageRec* image, double* clarity);

// PSNR between the grey ROI and its 3 x 3 Gaussian smoothing.
TqResult MeasureImageNoise(const TqImageRec* image, double* noise);

// The ROI as a new grey image (colour converted with the SDK's grey weights).
// 3 or 7 as image creation. The caller frees it with DeleteImageRecord.
TqResult GreyCopyOfRoi(const TqImageRec& image, TqImageRec** grey);

}  // namespace tq
