/*
 * Translates the SDK's camera formats and properties into V4L2 ioctls issued through a VideoPort.
 * Listing walks the pixel formats, then each format's sizes, then each size's frame intervals,
 * keeping the fastest rate per size, merging duplicates and stopping at TQ_CAMERA_FORMAT_MAX
 * entries. Setting a format first asks VIDIOC_TRY_FMT, then sets it and puts the old one back if
 * the driver answered with another size. Properties map through a fixed table to a value control
 * and, for some, an automatic switch or exposure menu that is turned off before a manual value is
 * written.
 */
#include "capture/v4l2/V4l2Device.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tq::capture {
namespace {

// A driver that never ends a list must not keep us asking.
constexpr uint32_t kMaxListQueries = 256;
// Sizes walked in one stepwise range before giving up on filling the list.
constexpr uint64_t kMaxStepwiseSizes = 1u << 16;

// Returns whether more entries may follow: false once the list has reached its cap, including when
// this entry just filled it; an entry equal in subtype, rate and size is dropped silently.
bool Add(std::vector<CameraFormat>& formats, const CameraFormat& entry) {
  if (formats.size() >= TQ_CAMERA_FORMAT_MAX) return false;
  const bool seen = std::any_of(formats.begin(), formats.end(), [&](const CameraFormat& f) {
    return f.subtype == entry.subtype && f.frameRate == entry.frameRate && f.width == entry.width &&
           f.height == entry.height;
  });
  if (!seen) formats.push_back(entry);
  return formats.size() < TQ_CAMERA_FORMAT_MAX;
}

int32_t RateOf(const v4l2_fract& interval) {
  // A zero numerator would divide by zero; 0 stands for no known rate.
  if (interval.numerator == 0) return 0;
  // An interval is seconds per frame, so its inverse is the rate: 1/30 gives 30, and 1001/30000
  // gives 29 after integer truncation.
  return static_cast<int32_t>(interval.denominator / interval.numerator);
}

// The fastest rate the device offers for one size; 0 when it lists none.
int32_t FastestRate(VideoPort& port, uint32_t fourcc, uint32_t width, uint32_t height) {
  int32_t fastest = 0;
  for (uint32_t index = 0; index < kMaxListQueries; ++index) {
    v4l2_frmivalenum interval{};
    interval.index = index;
    interval.pixel_format = fourcc;
    interval.width = width;
    interval.height = height;
    // Any error ends the walk, both the driver's end of list and a driver without interval
    // listing, which leaves the rate at 0.
    if (port.Ioctl(VIDIOC_ENUM_FRAMEINTERVALS, &interval) != 0) break;
    if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
      // Discrete intervals may come in any order, so the largest rate over all of them is kept.
      fastest = std::max(fastest, RateOf(interval.discrete));
    } else {
      // A stepwise or continuous range is the only entry; its shortest interval gives the fastest
      // rate.
      fastest = std::max(fastest, RateOf(interval.stepwise.min));
      break;
    }
  }
  return fastest;
}

// Clamps values above INT32_MAX so they never turn negative in the signed fields.
int32_t Dimension(uint32_t value) { return static_cast<int32_t>(std::min<uint32_t>(value, INT32_MAX)); }

// Adds the sizes of one pixel format; false once the list is full.
bool AddSizes(VideoPort& port, uint32_t fourcc, std::vector<CameraFormat>& formats) {
  const int32_t subtype = SubtypeOfFourcc(fourcc);
  auto add = [&](uint32_t width, uint32_t height) {
    // Each size runs its own interval walk to find its rate.
    return Add(formats, {subtype, FastestRate(port, fourcc, width, height), Dimension(width), Dimension(height)});
  };
  for (uint32_t index = 0; index < kMaxListQueries; ++index) {
    v4l2_frmsizeenum size{};
    size.index = index;
    size.pixel_format = fourcc;
    // An error ends the list of sizes; running out of sizes is not a failure.
    if (port.Ioctl(VIDIOC_ENUM_FRAMESIZES, &size) != 0) return true;
    if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
      if (!add(size.discrete.width, size.discrete.height)) return false;
      continue;
    }
    const v4l2_frmsize_stepwise& range = size.stepwise;
    // A continuous range steps by one pixel; a stepwise 640..1280 by 32 gives 21 widths.
    const uint32_t stepX = size.type == V4L2_FRMSIZE_TYPE_CONTINUOUS ? 1 : range.step_width;
    const uint32_t stepY = size.type == V4L2_FRMSIZE_TYPE_CONTINUOUS ? 1 : range.step_height;
    // Counts sizes across the whole range, so a continuous 1..4096 square, about 16.7 million
    // pairs, stops after 65536 entries.
    uint64_t walked = 0;
    // 64-bit so that adding the step cannot wrap past a max_width near UINT32_MAX.
    for (uint64_t width = range.min_width; width <= range.max_width; width += stepX) {
      for (uint64_t height = range.min_height; height <= range.max_height; height += stepY) {
        if (!add(static_cast<uint32_t>(width), static_cast<uint32_t>(height))) return false;
        if (++walked >= kMaxStepwiseSizes) return true;
        // A zero step would never advance, so one value is taken and that axis stops.
        if (stepY == 0) break;
      }
      if (stepX == 0) break;
    }
    return true;  // a stepwise range is the only entry
  }
  return true;
}

// ---- controls -------------------------------------------------------------

enum class AutoKind { kNone, kSwitch, kExposureMenu };

struct PropertyControl {
  uint32_t id;  // 0: V4L2 has no control for the property
  // The control that turns the automatic mode on and off; used only when autoKind is not kNone.
  uint32_t autoId;
  // kSwitch is a 0/1 control; kExposureMenu is V4L2's exposure menu, where only
  // V4L2_EXPOSURE_MANUAL means off.
  AutoKind autoKind;
};

// Indexed by property - 1.
constexpr PropertyControl kPropertyControls[17] = {
    {V4L2_CID_BRIGHTNESS, 0, AutoKind::kNone},
    {V4L2_CID_CONTRAST, 0, AutoKind::kNone},
    {V4L2_CID_HUE, V4L2_CID_HUE_AUTO, AutoKind::kSwitch},
    {V4L2_CID_SATURATION, 0, AutoKind::kNone},
    {V4L2_CID_SHARPNESS, 0, AutoKind::kNone},
    {V4L2_CID_GAMMA, 0, AutoKind::kNone},
    {0, 0, AutoKind::kNone},  // colour enable
    {V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_AUTO_WHITE_BALANCE, AutoKind::kSwitch},
    {V4L2_CID_BACKLIGHT_COMPENSATION, 0, AutoKind::kNone},
    {V4L2_CID_GAIN, V4L2_CID_AUTOGAIN, AutoKind::kSwitch},
    {V4L2_CID_PAN_ABSOLUTE, 0, AutoKind::kNone},
    {V4L2_CID_TILT_ABSOLUTE, 0, AutoKind::kNone},
    {0, 0, AutoKind::kNone},  // roll
    {V4L2_CID_ZOOM_ABSOLUTE, 0, AutoKind::kNone},
    {V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_EXPOSURE_AUTO, AutoKind::kExposureMenu},
    {V4L2_CID_IRIS_ABSOLUTE, 0, AutoKind::kNone},
    {V4L2_CID_FOCUS_ABSOLUTE, V4L2_CID_FOCUS_AUTO, AutoKind::kSwitch},
};

bool ControlPresent(VideoPort& port, uint32_t id, v4l2_queryctrl* out = nullptr) {
  // Id 0 marks properties V4L2 lacks, reported absent without an ioctl.
  if (id == 0) return false;
  v4l2_queryctrl query{};
  query.id = id;
  // A disabled control counts as missing, so neither its range nor a write is offered.
  if (port.Ioctl(VIDIOC_QUERYCTRL, &query) != 0 || (query.flags & V4L2_CTRL_FLAG_DISABLED)) return false;
  if (out) *out = query;
  return true;
}

bool ReadControl(VideoPort& port, uint32_t id, int32_t* value) {
  v4l2_control control{};
  control.id = id;
  if (port.Ioctl(VIDIOC_G_CTRL, &control) != 0) return false;
  *value = control.value;
  return true;
}

bool WriteControl(VideoPort& port, uint32_t id, int32_t value) {
  v4l2_control control{};
  control.id = id;
  control.value = value;
  return port.Ioctl(VIDIOC_S_CTRL, &control) == 0;
}

bool AutomaticOn(const PropertyControl& control, int32_t autoValue) {
  // For the exposure menu every mode but manual counts as automatic, such as full auto or a
  // priority mode.
  return control.autoKind == AutoKind::kExposureMenu ? autoValue != V4L2_EXPOSURE_MANUAL : autoValue != 0;
}

bool SwitchAutomatic(VideoPort& port, const PropertyControl& control, bool on) {
  if (control.autoKind == AutoKind::kSwitch) return WriteControl(port, control.autoId, on ? 1 : 0);
  if (!on) return WriteControl(port, control.autoId, V4L2_EXPOSURE_MANUAL);
  // Cameras offer one of the automatic exposure modes; the aperture priority
  // mode is the one most webcams have.
  return WriteControl(port, control.autoId, V4L2_EXPOSURE_APERTURE_PRIORITY) ||
         WriteControl(port, control.autoId, V4L2_EXPOSURE_AUTO);
}

const PropertyControl* ControlOf(int32_t property) {
  // Properties are numbered 1 to 17; any other number has no entry and the callers return
  // TQ_E_BAD_ARGUMENT.
  if (property < 1 || property > 17) return nullptr;
  return &kPropertyControls[property - 1];
}

}  // namespace

int32_t SubtypeOfFourcc(uint32_t fourcc) {
  // Only YUYV and MJPEG have SDK subtypes; other fourccs are listed as OTHER, which
  // FourccOfSubtype maps to 0, so WriteDeviceFormat refuses them.
  if (fourcc == V4L2_PIX_FMT_YUYV) return TQ_CAMERA_SUBTYPE_YUY2;
  if (fourcc == V4L2_PIX_FMT_MJPEG) return TQ_CAMERA_SUBTYPE_MJPG;
  return TQ_CAMERA_SUBTYPE_OTHER;
}

uint32_t FourccOfSubtype(int32_t subtype) {
  if (subtype == TQ_CAMERA_SUBTYPE_YUY2) return V4L2_PIX_FMT_YUYV;
  if (subtype == TQ_CAMERA_SUBTYPE_MJPG) return V4L2_PIX_FMT_MJPEG;
  return 0;
}

bool IsVideoCaptureNode(VideoPort& port) {
  v4l2_capability caps{};
  if (port.Ioctl(VIDIOC_QUERYCAP, &caps) != 0) return false;
  // When the driver fills device_caps it describes this node alone; capabilities covers the whole
  // device and could include another node's capture. Both capture and streaming I/O are required.
  const uint32_t own = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
  return (own & V4L2_CAP_VIDEO_CAPTURE) && (own & V4L2_CAP_STREAMING);
}

std::string DeviceCardName(VideoPort& port) {
  v4l2_capability caps{};
  if (port.Ioctl(VIDIOC_QUERYCAP, &caps) != 0) return {};
  const char* card = reinterpret_cast<const char*>(caps.card);
  // card is a fixed array that need not end in a NUL; strnlen keeps the copy inside it.
  return std::string(card, strnlen(card, sizeof caps.card));
}

TqResult EnumerateDeviceFormats(VideoPort& port, std::vector<CameraFormat>& formats) {
  formats.clear();
  for (uint32_t index = 0; index < kMaxListQueries; ++index) {
    v4l2_fmtdesc description{};
    description.index = index;
    description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    const int error = port.Ioctl(VIDIOC_ENUM_FMT, &description);
    // Any other error fails the listing, with the formats already gathered left in the vector.
    if (error == -EINVAL) break;  // the end of the list
    if (error != 0) return TQ_E_DEVICE;
    // A full list ends the walk; the call still succeeds with what was gathered.
    if (!AddSizes(port, description.pixelformat, formats)) break;
  }
  return TQ_OK;
}

TqResult ReadDeviceFormat(VideoPort& port, CurrentFormat& current) {
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (port.Ioctl(VIDIOC_G_FMT, &format) != 0) return TQ_E_DEVICE;
  const v4l2_pix_format& pix = format.fmt.pix;
  current.fourcc = pix.pixelformat;
  current.bytesPerLine = pix.bytesperline;
  current.sizeImage = pix.sizeimage;
  current.format.subtype = SubtypeOfFourcc(pix.pixelformat);
  current.format.width = Dimension(pix.width);
  current.format.height = Dimension(pix.height);
  // Stays 0 when the driver does not report a frame period.
  current.format.frameRate = 0;
  v4l2_streamparm parm{};
  parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (port.Ioctl(VIDIOC_G_PARM, &parm) == 0) current.format.frameRate = RateOf(parm.parm.capture.timeperframe);
  return TQ_OK;
}

TqResult WriteDeviceFormat(VideoPort& port, const CameraFormat& request) {
  const uint32_t fourcc = FourccOfSubtype(request.subtype);
  // An unknown subtype or a non-positive rate gives TQ_E_BAD_ARGUMENT, while a non-positive size
  // gives TQ_E_DEVICE.
  if (fourcc == 0 || request.frameRate <= 0) return TQ_E_BAD_ARGUMENT;
  if (request.width <= 0 || request.height <= 0) return TQ_E_DEVICE;
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  // Starting from the current format keeps the fields this call does not set as the driver has
  // them.
  if (port.Ioctl(VIDIOC_G_FMT, &format) != 0) return TQ_E_DEVICE;
  // Kept so that a set the driver answered with another size can be undone.
  const v4l2_format previous = format;
  format.fmt.pix.pixelformat = fourcc;
  format.fmt.pix.width = static_cast<uint32_t>(request.width);
  format.fmt.pix.height = static_cast<uint32_t>(request.height);
  // Zeroed so the driver works out the line pitch and buffer size for the new format.
  format.fmt.pix.bytesperline = 0;
  format.fmt.pix.sizeimage = 0;
  auto matches = [&](const v4l2_format& answer) {
    return answer.fmt.pix.pixelformat == fourcc && answer.fmt.pix.width == static_cast<uint32_t>(request.width) &&
           answer.fmt.pix.height == static_cast<uint32_t>(request.height);
  };
  // Drivers quietly pick the nearest size they have: ask first, so that a
  // size the device lacks is refused instead of delivered as another.
  v4l2_format trial = format;
  const int tried = port.Ioctl(VIDIOC_TRY_FMT, &trial);
  // Asking 1000x700 of a driver that answers 1024x768 is refused here, before the device changes.
  if (tried == 0 && !matches(trial)) return TQ_E_DEVICE;
  // -ENOTTY means the driver has no TRY_FMT; then S_FMT is issued directly and its answer checked
  // after.
  if (tried != 0 && tried != -ENOTTY) return TQ_E_DEVICE;
  if (port.Ioctl(VIDIOC_S_FMT, &format) != 0) return TQ_E_DEVICE;
  // S_FMT has already changed the device; if it picked another size, the previous format is set
  // back, its own failure ignored, before refusing.
  if (!matches(format)) {
    v4l2_format restore = previous;
    port.Ioctl(VIDIOC_S_FMT, &restore);
    return TQ_E_DEVICE;
  }
  v4l2_streamparm parm{};
  parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  // Without V4L2_CAP_TIMEPERFRAME the driver keeps its own rate and the call still succeeds.
  if (port.Ioctl(VIDIOC_G_PARM, &parm) == 0 && (parm.parm.capture.capability & V4L2_CAP_TIMEPERFRAME)) {
    // The period is 1/rate: a request of 30 becomes 1/30 s; a driver's rounding of it is not
    // checked.
    parm.parm.capture.timeperframe = {1, static_cast<uint32_t>(request.frameRate)};
    // A refused rate fails the call, and the format set above is not undone.
    if (port.Ioctl(VIDIOC_S_PARM, &parm) != 0) return TQ_E_DEVICE;
  }
  return TQ_OK;
}

TqResult GetDevicePropertyCap(VideoPort& port, int32_t property, CameraPropertyCap& cap) {
  const PropertyControl* control = ControlOf(property);
  if (!control) return TQ_E_BAD_ARGUMENT;
  v4l2_queryctrl query{};
  if (!ControlPresent(port, control->id, &query)) return TQ_E_DEVICE;
  cap.minimum = query.minimum;
  cap.maximum = query.maximum;
  cap.step = query.step;
  cap.defaultValue = query.default_value;
  // Every present value control can be set by hand; the automatic flag is added only when its
  // switch is present too.
  cap.capsFlags = TQ_CAMERA_PROPERTY_MANUAL;
  if (control->autoKind != AutoKind::kNone && ControlPresent(port, control->autoId))
    cap.capsFlags |= TQ_CAMERA_PROPERTY_AUTO;
  return TQ_OK;
}

TqResult GetDeviceProperty(VideoPort& port, int32_t property, CameraPropertyValue& value) {
  const PropertyControl* control = ControlOf(property);
  if (!control) return TQ_E_BAD_ARGUMENT;
  int32_t current = 0;
  // A property without a value control, or one whose value cannot be read, fails even if its
  // automatic switch could be read.
  if (control->id == 0 || !ReadControl(port, control->id, &current)) return TQ_E_DEVICE;
  int32_t automatic = 0;
  // An automatic switch that is absent or cannot be read is reported as manual.
  const bool autoOn = control->autoKind != AutoKind::kNone && ReadControl(port, control->autoId, &automatic) &&
                      AutomaticOn(*control, automatic);
  value.value = current;
  value.flags = autoOn ? TQ_CAMERA_PROPERTY_AUTO : TQ_CAMERA_PROPERTY_MANUAL;
  return TQ_OK;
}

TqResult SetDeviceProperty(VideoPort& port, int32_t property, const CameraPropertyValue& value) {
  const PropertyControl* control = ControlOf(property);
  if (!control) return TQ_E_BAD_ARGUMENT;
  // Exactly one of the two flags; zero or a combination is refused.
  if (value.flags != TQ_CAMERA_PROPERTY_AUTO && value.flags != TQ_CAMERA_PROPERTY_MANUAL) return TQ_E_BAD_ARGUMENT;
  if (!ControlPresent(port, control->id)) return TQ_E_DEVICE;
  const bool hasAuto = control->autoKind != AutoKind::kNone && ControlPresent(port, control->autoId);
  if (value.flags == TQ_CAMERA_PROPERTY_AUTO) {
    if (!hasAuto) return TQ_E_DEVICE;
    // Switching to automatic leaves the value alone; value.value is not used.
    return SwitchAutomatic(port, *control, true) ? TQ_OK : TQ_E_DEVICE;
  }
  // While the device adjusts the value itself, a manual value is refused.
  int32_t automatic = 0;
  // Automatic is turned off only when it is read as on; a switch that cannot be read is left as it
  // is and the write is tried anyway.
  if (hasAuto && ReadControl(port, control->autoId, &automatic) && AutomaticOn(*control, automatic) &&
      !SwitchAutomatic(port, *control, false))
    return TQ_E_DEVICE;
  // The value goes to the driver as given; range and step are left to it.
  return WriteControl(port, control->id, value.value) ? TQ_OK : TQ_E_DEVICE;
}

}  // namespace tq::capture
