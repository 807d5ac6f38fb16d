#pragma once
// Where a rectangular frame of lines (a calibration target under the camera)
// sits relative to the picture's centre, and how far it is turned.
#include "core/image/ImageRecord.h"

namespace tq {

struct FrameDeviation {
  double xOffset;  // crossing of the frame's centre lines from the ROI centre, to the right
  double yOffset;  // likewise, upwards
  double angle;    // degrees, counter-clockwise on the screen, within (-90, 90]
};

// 3: null argument; 16: no frame found; 3 or 7 for the working copy.
TqResult MeasureImageDeviation(const TqImageRec* image, FrameDeviation* deviation);

}  // namespace tq
