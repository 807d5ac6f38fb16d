#pragma once
// A master print: ridge strength over an area somewhat larger than the
// sensor, +1 on ridge centres and -1 in valleys, from which impressions are
// rendered.
#include <cstddef>
#include <vector>

namespace fpsynth {

// Sensor geometry: 152 x 200 pixels; the extraction enlarges it by 128/93
// onto its 500-dpi canvas, so a sensor pixel is 1.376 canvas pixels.
constexpr int kSensorWidth = 152;
constexpr int kSensorHeight = 200;
constexpr double kSensorToCanvas = 128.0 / 93.0;
constexpr int kCanvasLeft = 3;
constexpr int kCanvasTop = 6;

struct RidgeField {
  int width = 0;
  int height = 0;
  std::vector<float> values;  // row-major

  float at(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
  float& at(int x, int y) { return values[static_cast<size_t>(y) * width + x]; }
  // Bilinear; outside reads as valley.
  float sample(double x, double y) const;
};

}  // namespace fpsynth
