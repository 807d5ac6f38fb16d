#pragma once
// What a camera asks of its video device node through V4L2: whether it
// captures video, its name, its formats and frame sizes, the current format,
// setting a format, and the controls behind the camera properties. Every
// function works on the port alone and keeps no state.
//
// Results: 0; 13 when the device refuses or does not answer (also once it
// has gone); 3 for a property outside 1..17.
#include <cstdint>
#include <string>
#include <vector>

#include "TqBase.h"
#include "capture/v4l2/VideoPort.h"

namespace tq::capture {

// The subtype of a V4L2 pixel format (1 YUY2, 2 MJPG, else 0) and back.
int32_t SubtypeOfFourcc(uint32_t fourcc);
uint32_t FourccOfSubtype(int32_t subtype);

// True for a node that captures video frames by streaming (not a metadata
// or output node).
bool IsVideoCaptureNode(VideoPort& port);
// The driver's name for the device ("card"); empty when it gives none.
std::string DeviceCardName(VideoPort& port);

// Every (subtype, fastest rate, width, height) that the device offers, in
// the device's order: discrete sizes as listed, stepwise ranges with width
// outer and height inner (a step of 0 takes the minimum alone). Duplicates
// are dropped; the list stops at TQ_CAMERA_FORMAT_MAX entries.
TqResult EnumerateDeviceFormats(VideoPort& port, std::vector<CameraFormat>& formats);

// The current format: subtype, rate (0 when the device gives none), size,
// and the layout of a frame of it.
struct CurrentFormat {
  CameraFormat format{};
  uint32_t fourcc = 0;
  uint32_t bytesPerLine = 0;
  uint32_t sizeImage = 0;
};
TqResult ReadDeviceFormat(VideoPort& port, CurrentFormat& current);

// Sets subtype (1 or 2), size and rate (> 0). The request is tried first:
// a size or subtype that the device would change is refused with 13 and
// nothing is set; a rate the device cannot keep exactly takes its nearest.
TqResult WriteDeviceFormat(VideoPort& port, const CameraFormat& format);

// The camera properties through the device's controls, with the matching
// automatic control where V4L2 has one (automatic is turned off before a
// manual value is set). Properties without a control give 13.
TqResult GetDevicePropertyCap(VideoPort& port, int32_t property, CameraPropertyCap& cap);
TqResult GetDeviceProperty(VideoPort& port, int32_t property, CameraPropertyValue& value);
TqResult SetDeviceProperty(VideoPort& port, int32_t property, const CameraPropertyValue& value);

}  // namespace tq::capture
