#pragma once
// Pixel operations on the regions of interest of images: each reads the
// source's ROI and writes the destination's ROI (or the source's own ROI in
// place) and never touches a pixel outside them. ROI pixel (x, y) is image
// pixel (left + x, top + y), y counted from the top; W x H is the ROI size.
//
// Arguments are checked in this order, the first fault giving 3 with nothing
// written: a null image; the same image where two are needed; different
// types (except for the converting copies); different ROI sizes (transposed
// for the quarter turns). Operations that may work in place do so when the
// destination is null or the source itself. Temporary images that cannot be
// made give their creation's code (3 or 7) with the output unchanged.
//
// No state is kept between calls; two calls must not write one image at once.
#include <cstdint>

#include "core/image/ImageRecord.h"

namespace cv {
class Mat;
}

namespace tq {

// Copies with conversion: colour to grey writes Y = (76 R + 150 G + 30 B) >> 8,
// grey to colour writes the grey to B, G and R.
TqResult CopyImageROI(const TqImageRec* source, TqImageRec* destination);
// B, G, R copied (grey to all three); alpha 0 where the red byte (the grey
// value) equals `key`, else 255. Straight alpha: colours are not multiplied.
TqResult CopyImageToAlphaImage(const TqImageRec* source, TqAlphaImageRec* destination, int32_t key);
// dst + (((src - dst) x opacity x 257) >> 16) per byte; 0 leaves the
// destination alone, 255 copies.
TqResult BlendImage(const TqImageRec* source, TqImageRec* destination, int32_t opacity);
// Bilinear scaling of the source ROI to the destination ROI's size.
TqResult ResizeImage(const TqImageRec* source, TqImageRec* destination);

// In place or into a destination of the same type and ROI size.
TqResult InvertImage(TqImageRec* source, TqImageRec* destination);        // 255 - b
TqResult MirrorImage(TqImageRec* source, TqImageRec* destination);        // (W-1-x, y)
TqResult FlipImageVertical(TqImageRec* source, TqImageRec* destination);  // (x, H-1-y)
TqResult RotateImage180(TqImageRec* source, TqImageRec* destination);     // (W-1-x, H-1-y)

// Quarter turns into a distinct destination whose ROI is H wide and W high.
// Source ROI pixel (x, y) goes to destination ROI pixel:
TqResult RotateImageLeft(const TqImageRec* source, TqImageRec* destination);         // (y, W-1-x)
TqResult RotateImageRight(const TqImageRec* source, TqImageRec* destination);        // (H-1-y, x)
TqResult RotateImageLeftMirror(const TqImageRec* source, TqImageRec* destination);   // (H-1-y, W-1-x)
TqResult RotateImageRightMirror(const TqImageRec* source, TqImageRec* destination);  // (y, x)

// Colour pixels become (Y, Y, Y); grey ROIs are left as they are (or copied).
TqResult ConvertImageToGray(TqImageRec* source, TqImageRec* destination);
// One row of B, G, R pixels as one grey byte per pixel (the grey of
// GreyOf), sixteen pixels at a time where the processor allows.
void GreyBytesOfColour(const uint8_t* from, uint8_t* to, int32_t width);
// Black and white by Otsu's threshold over the ROI, in place. Colour pixels
// whose channels differ by more than 64 count as white. 3: null image.
TqResult OtsuBinarizeImage(TqImageRec* image);
// The same black and white of the source's ROI written into an 8-bit matrix
// of the ROI's size, (re)allocated here, rows in memory order as RegionView
// shows them (row 0 is the ROI's bottom row); the source is left as it is.
// 3: null image; 7: no memory for the matrix.
TqResult OtsuBinarizeInto(const TqImageRec* source, cv::Mat& target);
// Black and white by a local (13 x 13 mean - 15) threshold, then the dark
// lines along the outline of the paper and other large bright areas are
// whitened. `reference` holds the ROI as it was (null: made here) and is
// used as scratch.
TqResult BinarizeImage(TqImageRec* source, TqImageRec* destination, TqImageRec* reference);
// Everything but the dark foreground of the binarised picture becomes white.
TqResult ClearImageBackground(TqImageRec* source, TqImageRec* destination);
// 3 x 3 Gaussian smoothing (edges replicated), per channel.
TqResult DenoiseImage(TqImageRec* source, TqImageRec* destination);
// A new image 40 pixels wider and higher than the source, the source in its
// middle (ROI (20, 20, width + 20, height + 20)) and a white background
// flooded in from the border over every dark (0..80) pixel connected to it.
// 3: the source's ROI is not the whole image (its picture would not fit).
TqResult CreateWhiteBackgroundImage(const TqImageRec* source, TqImageRec** out);

}  // namespace tq
