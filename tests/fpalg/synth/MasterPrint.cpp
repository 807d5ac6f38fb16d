/*
 * Grows a master ridge pattern. RandomFlow places one core and sometimes a delta, and
 * FlowModel::orientation sums half-angle terms around them into a ridge direction at each point.
 * GrowMasterPrint starts from seeded noise, quantises that direction per pixel into one of 48
 * precomputed Gabor kernels, and filters the field 14 times with each pixel's kernel, scaling and
 * clamping to [-1, 1], so ridges of the chosen period form along the flow. RandomMasterPrint draws
 * the period and passes one seed to both stages.
 */
#include "MasterPrint.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "SynthRandom.h"

namespace fpsynth {
namespace {

constexpr double kPi = SynthRandom::kPi;
constexpr int kAngles = 48;
constexpr int kRadius = 5;
constexpr int kTaps = (2 * kRadius + 1) * (2 * kRadius + 1);
constexpr int kGrowthRounds = 14;

using Kernel = std::array<float, kTaps>;

// Even Gabor filter across ridges of the given orientation, longer along
// them, without a DC part.
Kernel MakeKernel(double orientation, double period) {
  Kernel k{};
  const double sigmaAlong = 3.2;
  const double sigmaAcross = 2.4;
  const double c = std::cos(orientation);
  const double s = std::sin(orientation);
  double sum = 0;
  int i = 0;
  for (int dy = -kRadius; dy <= kRadius; ++dy) {
    for (int dx = -kRadius; dx <= kRadius; ++dx) {
      // The cosine runs across the ridge direction, so the kernel's stripes lie along the given
      // orientation.
      const double along = dx * c + dy * s;
      const double across = -dx * s + dy * c;
      const double w = std::exp(-0.5 * (along * along / (sigmaAlong * sigmaAlong) +
                                        across * across / (sigmaAcross * sigmaAcross))) *
                       std::cos(2 * kPi * across / period);
      k[static_cast<size_t>(i++)] = static_cast<float>(w);
      sum += w;
    }
  }
  const float mean = static_cast<float>(sum / kTaps);
  for (float& v : k) v -= mean;
  return k;
}

int AngleIndex(double orientation) {
  double a = std::fmod(orientation, kPi);
  if (a < 0) a += kPi;
  return static_cast<int>(std::lround(a / kPi * kAngles)) % kAngles;
}

}  // namespace

double FlowModel::orientation(double x, double y) const {
  double a = baseAngle;
  // Going once around a core turns the orientation by pi; going around a delta turns it back by
  // pi.
  for (const FlowPoint& p : cores) a += 0.5 * std::atan2(y - p.y, x - p.x);
  for (const FlowPoint& p : deltas) a -= 0.5 * std::atan2(y - p.y, x - p.x);
  return a;
}

FlowModel RandomFlow(uint64_t seed) {
  SynthRandom rng(seed ^ 0xF10Aull);
  FlowModel flow;
  const double cx = kMasterWidth / 2.0 + rng.uniform(-22, 22);
  // The core is shifted up to 40 above or 10 below the centre.
  const double cy = kMasterHeight / 2.0 + rng.uniform(-40, 10);
  flow.cores.push_back({cx, cy});
  if (rng.chance(0.6)) {
    // A loop: the delta lies below the core and to one side.
    const double side = rng.chance(0.5) ? -1.0 : 1.0;
    // The delta lies 40 to 70 to one side and 55 to 85 below the core.
    flow.deltas.push_back({cx + side * rng.uniform(40, 70), cy + rng.uniform(55, 85)});
  }
  flow.baseAngle = rng.uniform(-0.25, 0.25);
  return flow;
}

MasterPrint GrowMasterPrint(const FlowModel& flow, double period, uint64_t seed) {
  SynthRandom rng(seed);
  MasterPrint master;
  master.flow = flow;
  master.period = period;
  RidgeField& f = master.field;
  f.width = kMasterWidth;
  f.height = kMasterHeight;
  f.values.assign(static_cast<size_t>(f.width) * f.height, 0.0f);
  for (float& v : f.values) v = static_cast<float>(rng.normal() * 0.3);

  std::vector<Kernel> kernels;
  kernels.reserve(kAngles);
  // Kernels are built once per angle bin, so each pixel's lookup is just an index.
  for (int i = 0; i < kAngles; ++i) kernels.push_back(MakeKernel(kPi * i / kAngles, period));
  std::vector<uint8_t> angle(f.values.size());
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      angle[static_cast<size_t>(y) * f.width + x] = static_cast<uint8_t>(AngleIndex(flow.orientation(x, y)));
    }
  }

  std::vector<float> next(f.values.size());
  for (int round = 0; round < kGrowthRounds; ++round) {
    for (int y = 0; y < f.height; ++y) {
      for (int x = 0; x < f.width; ++x) {
        const Kernel& k = kernels[angle[static_cast<size_t>(y) * f.width + x]];
        float sum = 0;
        int i = 0;
        for (int dy = -kRadius; dy <= kRadius; ++dy) {
          // Edge pixels repeat, so the filter reads the border value beyond the field.
          const int yy = std::clamp(y + dy, 0, f.height - 1);
          const float* row = &f.values[static_cast<size_t>(yy) * f.width];
          for (int dx = -kRadius; dx <= kRadius; ++dx) {
            const int xx = std::clamp(x + dx, 0, f.width - 1);
            sum += k[static_cast<size_t>(i++)] * row[xx];
          }
        }
        // The gain and clamp keep values within [-1, 1] across rounds. Writing into `next` means
        // each round reads only the previous round's values.
        next[static_cast<size_t>(y) * f.width + x] = std::clamp(sum * 0.35f, -1.0f, 1.0f);
      }
    }
    f.values.swap(next);
  }
  return master;
}

MasterPrint RandomMasterPrint(uint64_t seed) {
  SynthRandom rng(seed ^ 0x5EEDull);
  const double period = rng.uniform(6.0, 7.0);
  // Period 6 to 7 master pixels per ridge.
  return GrowMasterPrint(RandomFlow(seed), period, seed);
}

}  // namespace fpsynth
