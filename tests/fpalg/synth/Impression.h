#pragma once
// One touch of a master print on the sensor: placed with a rotation and a
// shift, stretched a little by skin elasticity, inside a finger-shaped
// contact area on a light background, with its own contrast and noise.
#include <cstdint>
#include <vector>

#include "MasterPrint.h"

namespace fpsynth {

struct ImpressionParams {
  double rotationDegrees = 0;
  double shiftX = 0;  // sensor pixels
  double shiftY = 0;
  double warp = 0;  // largest elastic displacement, sensor pixels
  double contrast = 1.0;
  double brightness = 0;  // added grey levels
  double noise = 0;       // standard deviation of added grey noise
  double fingerWidth = 0.92;   // contact ellipse, share of the sensor width
  double fingerHeight = 0.94;  // and height
  double fingerCentreX = 0.5;  // share of the sensor
  double fingerCentreY = 0.55;
  double cropTop = 0;  // share of the sensor height lost at the top
};

// Sensor pixels: 152 x 200, 8-bit grey, ridges dark.
using SensorImage = std::vector<uint8_t>;

// A plain placement: centred, no noise.
ImpressionParams CleanImpression();
// A different touch each time: rotation up to +-max degrees, shifts up to
// +-10 pixels, warp, contrast and noise drawn from the seed; partial crop
// now and then.
ImpressionParams RandomImpression(uint64_t seed, double maxRotation = 12.0);

SensorImage RenderImpression(const MasterPrint& master, const ImpressionParams& params, uint64_t seed);

// Where a master pixel lands on the sensor under the placement (without the
// warp, which is kept small).
void MasterToSensor(const ImpressionParams& params, double mx, double my, double& sx, double& sy);

}  // namespace fpsynth
