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

// Distance from p across the ridge (along the normal n, both ways) to the
// nearest valley.
double RidgeHalfWidth(const RidgeField& field, double px, double py, double nx, double ny) {
  for (double s = 0.0; s < 20.0; s += 0.1) {
    if (field.sample(px + s * nx, py + s * ny) < 0 || field.sample(px - s * nx, py - s * ny) < 0) return s;
  }
  return 20.0;
}

// A fork's ridge centre line splits where the ridge behind the valley tip is
// as far from the tip as from its own sides: the centre of the largest disc
// that touches the tip and both sides.
void MoveToRidgeFork(const RidgeField& field, TrueMinutia& m) {
  const double a = m.direction * kPi / 180.0;
  const double ux = std::cos(a);
  const double uy = std::sin(a);
  for (double t = 0.0; t < 12.0; t += 0.1) {
    const double px = m.x - t * ux;
    const double py = m.y - t * uy;
    if (field.sample(px, py) < 0) continue;  // still in the valley's tip
    if (t >= RidgeHalfWidth(field, px, py, -uy, ux)) {
      m.x = px;
      m.y = py;
      return;
    }
  }
}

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

  // Each spiral adds a line running out of its centre along the ridges;
  // whether that line is a ridge (an ending) or a valley (a fork of the
  // ridges round it) depends on the phase along it. Nudge every centre
  // across the ridges until that phase is the middle of a ridge or of a
  // valley, so each minutia is cleanly one or the other.
  const double offset = rng.uniform(0, 2 * kPi);
  std::vector<bool> fork(spirals.size());
  for (size_t i = 0; i < spirals.size(); ++i) fork[i] = rng.chance(0.5);
  auto lineDirection = [&](const Spiral& s) {
    return arch.gradientAngle(s.x, s.y) - s.polarity * kPi / 2;
  };
  for (int round = 0; round < 6; ++round) {
    for (size_t i = 0; i < spirals.size(); ++i) {
      Spiral& s = spirals[i];
      double phase = arch.value(s.x, s.y) + offset + s.polarity * lineDirection(s);
      for (size_t j = 0; j < spirals.size(); ++j) {
        if (j != i) phase += spirals[j].polarity * std::atan2(s.y - spirals[j].y, s.x - spirals[j].x);
      }
      const double target = fork[i] ? kPi : 0.0;
      const double error = std::remainder(phase - target, 2 * kPi);
      const double g = arch.gradientAngle(s.x, s.y);
      const double step = -error / (2 * kPi) * period;
      s.x += step * std::cos(g);
      s.y += step * std::sin(g);
    }
  }

  MasterPrint& m = print.master;
  m.period = period;
  m.field.width = kMasterWidth;
  m.field.height = kMasterHeight;
  m.field.values.resize(static_cast<size_t>(kMasterWidth) * kMasterHeight);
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

  for (size_t i = 0; i < spirals.size(); ++i) {
    // The extra line lies a quarter turn from where the phase grows:
    // clockwise on screen for a positive spiral.
    const double a = lineDirection(spirals[i]) * 180.0 / kPi;
    int direction = static_cast<int>(std::lround(a));
    direction = ((direction % 360) + 360) % 360;
    TrueMinutia truth{spirals[i].x, spirals[i].y, direction, fork[i]};
    if (fork[i]) MoveToRidgeFork(m.field, truth);
    print.minutiae.push_back(truth);
  }
  return print;
}

}  // namespace fpsynth
