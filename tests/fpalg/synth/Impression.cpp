/*
 * Renders a sensor image from a master ridge field. Each sensor pixel is moved by a small
 * sinusoidal warp, mapped back through the inverse shift and rotation into master coordinates and
 * sampled there. The sample is blended into an elliptical contact area over a light background,
 * then seeded Gaussian noise is added. RandomImpression draws placement and appearance from its
 * seed, RenderImpression draws warp phases and noise from its own, and MasterToSensor applies the
 * forward placement without the warp.
 */
#include "Impression.h"

#include <algorithm>
#include <cmath>

#include "SynthRandom.h"

namespace fpsynth {
namespace {

constexpr double kPi = SynthRandom::kPi;
constexpr double kValleyGrey = 205;
constexpr double kRidgeGrey = 55;
constexpr double kBackgroundGrey = 238;

// Both mappings pivot about these centres, so a zero shift lays the master centre on the sensor
// centre.
struct Placement {
  double c;
  double s;
  double mcx = kMasterWidth / 2.0;
  double mcy = kMasterHeight / 2.0;
  double scx = kSensorWidth / 2.0;
  double scy = kSensorHeight / 2.0;
};

Placement PlacementOf(const ImpressionParams& p) {
  const double a = p.rotationDegrees * kPi / 180.0;
  return Placement{std::cos(a), std::sin(a)};
}

}  // namespace

ImpressionParams CleanImpression() { return ImpressionParams{}; }

ImpressionParams RandomImpression(uint64_t seed, double maxRotation) {
  // Mixing the seed with a constant gives this stream different draws from RenderImpression's for
  // the same seed value.
  SynthRandom rng(seed ^ 0x1A9Eull);
  ImpressionParams p;
  p.rotationDegrees = rng.uniform(-maxRotation, maxRotation);
  p.shiftX = rng.uniform(-10, 10);
  p.shiftY = rng.uniform(-10, 10);
  p.warp = rng.uniform(0.5, 2.0);
  p.contrast = rng.uniform(0.6, 1.15);
  p.brightness = rng.uniform(-20, 20);
  p.noise = rng.uniform(4, 14);
  p.fingerWidth = rng.uniform(0.82, 0.98);
  p.fingerHeight = rng.uniform(0.86, 1.0);
  p.fingerCentreX = 0.5 + rng.uniform(-0.05, 0.05);
  p.fingerCentreY = 0.55 + rng.uniform(-0.04, 0.04);
  // Roughly one touch in five loses a band of 5 to 18 percent at the top.
  if (rng.chance(0.2)) p.cropTop = rng.uniform(0.05, 0.18);
  return p;
}

// Rotates by +angle. RenderImpression applies the transpose, so the two agree apart from the warp.
void MasterToSensor(const ImpressionParams& params, double mx, double my, double& sx, double& sy) {
  const Placement pl = PlacementOf(params);
  const double dx = mx - pl.mcx;
  const double dy = my - pl.mcy;
  sx = pl.scx + params.shiftX + pl.c * dx - pl.s * dy;
  sy = pl.scy + params.shiftY + pl.s * dx + pl.c * dy;
}

SensorImage RenderImpression(const MasterPrint& master, const ImpressionParams& params, uint64_t seed) {
  SynthRandom rng(seed ^ 0x7E11ull);
  const Placement pl = PlacementOf(params);
  // Smooth elastic displacement: two low-frequency waves per axis.
  const double fx1 = rng.uniform(0.6, 1.4) * 2 * kPi / kSensorWidth;
  const double fy1 = rng.uniform(0.6, 1.4) * 2 * kPi / kSensorHeight;
  const double p1 = rng.uniform(0, 2 * kPi);
  const double p2 = rng.uniform(0, 2 * kPi);
  const double ex = kSensorWidth * params.fingerWidth / 2;
  const double ey = kSensorHeight * params.fingerHeight / 2;
  const double ecx = kSensorWidth * params.fingerCentreX;
  const double ecy = kSensorHeight * params.fingerCentreY;
  const double cropRow = kSensorHeight * params.cropTop;

  SensorImage image(static_cast<size_t>(kSensorWidth) * kSensorHeight);
  for (int y = 0; y < kSensorHeight; ++y) {
    for (int x = 0; x < kSensorWidth; ++x) {
      const double wx = params.warp * std::sin(fx1 * x + p1) * std::cos(fy1 * y);
      const double wy = params.warp * std::sin(fy1 * y + p2) * std::cos(fx1 * x);
      const double dx = x + wx - pl.scx - params.shiftX;
      const double dy = y + wy - pl.scy - params.shiftY;
      // The inverse (transposed) rotation of MasterToSensor.
      const double mx = pl.mcx + pl.c * dx + pl.s * dy;
      const double my = pl.mcy - pl.s * dx + pl.c * dy;
      const double ridge = master.field.sample(mx, my);
      const double ux = (x - ecx) / ex;
      const double uy = (y - ecy) / ey;
      // Contact fades out over the last few pixels of the ellipse.
      const double r = std::sqrt(ux * ux + uy * uy);
      // Contact is full up to r = 11/12 and falls linearly to zero at the ellipse edge, so r =
      // 0.95 gives 0.6.
      double contact = std::clamp((1.0 - r) * 12.0, 0.0, 1.0);
      // Rows above the crop line show only background.
      if (y < cropRow) contact = 0;
      // With contrast 1 and brightness 0, ridge value +1 gives 130 - 75 = 55 and -1 gives 205.
      const double print = 130 + params.brightness + params.contrast * (ridge * (kRidgeGrey - kValleyGrey) / 2);
      double grey = contact * print + (1 - contact) * kBackgroundGrey;
      // Noise is 30 percent strength off the finger. One normal draw per pixel in row-major order
      // makes the image depend on that order.
      grey += rng.normal() * params.noise * (0.3 + 0.7 * contact);
      image[static_cast<size_t>(y) * kSensorWidth + x] =
          static_cast<uint8_t>(std::clamp(std::lround(grey), 0L, 255L));
    }
  }
  return image;
}

}  // namespace fpsynth
