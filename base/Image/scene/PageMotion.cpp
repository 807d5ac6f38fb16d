#include "Image/scene/PageMotion.h"

#include <algorithm>

namespace tq::scene {

PageMotion::PageMotion(const SheetPose& start, const MotionParams& motion, int32_t frameWidth, int32_t frameHeight,
                       uint32_t seed)
    : start_(start), motion_(motion), frameWidth_(frameWidth), frameHeight_(frameHeight), seed_(seed) {
  motion_.restMs = std::max<int64_t>(motion_.restMs, 1);
  motion_.moveMs = std::max<int64_t>(motion_.moveMs, 1);
}

// Rest pose i lies at a random offset from the start (rest 0 is the start
// itself), so the page wanders about its first place instead of drifting off
// the desk.
SheetPose PageMotion::RestPose(int64_t index) const {
  if (index == 0) return start_;
  cv::RNG rng(uint64_t{seed_} * 0x9e3779b97f4a7c15ull + static_cast<uint64_t>(index));
  const double shift = motion_.maxShiftShare;
  SheetPose pose = start_;
  pose.centreX += rng.uniform(-shift, shift) * frameWidth_;
  pose.centreY += rng.uniform(-shift, shift) * frameHeight_;
  pose.angleDeg += rng.uniform(-motion_.maxTurnDeg, motion_.maxTurnDeg);
  return pose;
}

SheetPose PageMotion::PoseAt(int64_t ms) const {
  ms = std::max<int64_t>(ms, 0);
  const int64_t cycle = motion_.restMs + motion_.moveMs;
  const int64_t index = ms / cycle, within = ms % cycle;
  const SheetPose from = RestPose(index);
  if (within < motion_.restMs) return from;
  const SheetPose to = RestPose(index + 1);
  double t = double(within - motion_.restMs) / double(motion_.moveMs);
  t = t * t * (3 - 2 * t);  // ease in and out like a hand's push
  return {from.centreX + (to.centreX - from.centreX) * t, from.centreY + (to.centreY - from.centreY) * t,
          from.angleDeg + (to.angleDeg - from.angleDeg) * t};
}

bool PageMotion::MovingAt(int64_t ms) const {
  return std::max<int64_t>(ms, 0) % (motion_.restMs + motion_.moveMs) >= motion_.restMs;
}

}  // namespace tq::scene
