#include "PhasePrint.h"

#include <cmath>

#include "SynthRandom.h"

namespace fpsynth {
namespace {

constexpr double kPi = SynthRandom::kPi;

struct Spiral {
  double x;
  double y;
  int polarity;  // +1 or -1
};

// Arcs round a centre far below the print: ridges bowed like an arch.
struct ArchPhase {
  double cx;
  double cy;
  double period;
  double value(double x, double y) const { return 2 * kPi * std::hypot(x - cx, y - cy) / period; }
  // Direction in which the phase grows, radians.
  double gradientAngle(double x, double y) const { return std::atan2(y - cy, x - cx); }
};

}  // namespace

PhasePrint MakePhasePrint(uint64_t seed, int minutiaCount, double spacing) {
  SynthRandom rng(seed);
  PhasePrint print;
  const double period = rng.uniform(6.2, 7.0);
  const ArchPhase arch{kMasterWidth / 2.0 + rng.uniform(-30, 30), kMasterHeight + rng.uniform(120, 220), period};

  // Minutiae on the middle of the sensor window, away from its edge.
  std::vector<Spiral> spirals;
  const double left = (kMasterWidth - kSensorWidth) / 2.0 + 30;
  const double right = (kMasterWidth + kSensorWidth) / 2.0 - 30;
  const double top = (kMasterHeight - kSensorHeight) / 2.0 + 34;
  const double bottom = (kMasterHeight + kSensorHeight) / 2.0 - 34;
  for (int tries = 0; tries < 4000 && static_cast<int>(spirals.size()) < minutiaCount; ++tries) {
    const Spiral s{rng.uniform(left, right), rng.uniform(top, bottom), rng.chance(0.5) ? 1 : -1};
    bool clear = true;
    for (const Spiral& o : spirals) clear = clear && std::hypot(s.x - o.x, s.y - o.y) >= spacing;
    if (clear) spirals.push_back(s);
  }

  MasterPrint& m = print.master;
  m.period = period;
  m.field.width = kMasterWidth;
  m.field.height = kMasterHeight;
  m.field.values.resize(static_cast<size_t>(kMasterWidth) * kMasterHeight);
  const double offset = rng.uniform(0, 2 * kPi);
  for (int y = 0; y < kMasterHeight; ++y) {
    for (int x = 0; x < kMasterWidth; ++x) {
      double phase = arch.value(x, y) + offset;
      for (const Spiral& s : spirals) phase += s.polarity * std::atan2(y - s.y, x - s.x);
      // A softened square wave: ridges of even width with sharp sides.
      const double c = std::cos(phase);
      m.field.at(x, y) = static_cast<float>(std::tanh(2.5 * c));
    }
  }
  m.flow.baseAngle = 0;

  for (const Spiral& s : spirals) {
    // The extra ridge lies a quarter turn from where the phase grows:
    // clockwise on screen for a positive spiral.
    const double g = arch.gradientAngle(s.x, s.y) * 180.0 / kPi;
    int direction = static_cast<int>(std::lround(g - 90.0 * s.polarity));
    direction = ((direction % 360) + 360) % 360;
    print.minutiae.push_back({s.x, s.y, direction});
  }
  return print;
}

}  // namespace fpsynth
