#pragma once
// A page that lies still for a while, then is pushed to another place and
// lies still again, over and over, the way a user shifts a document under
// the camera. Every pose depends only on the time and the seed, so a frame
// can be drawn for any moment without replaying the ones before it.
#include <cstdint>

#include "Image/scene/DeskScene.h"

namespace tq::scene {

struct MotionParams {
  int64_t restMs = 4000;       // how long the page lies still
  int64_t moveMs = 800;        // how long one push takes
  double maxShiftShare = 0.1;  // largest offset from the start, as a share of the frame's size
  double maxTurnDeg = 12;      // largest turn away from the start angle
};

class PageMotion {
 public:
  PageMotion(const SheetPose& start, const MotionParams& motion, int32_t frameWidth, int32_t frameHeight,
             uint32_t seed);

  // Where the page lies `ms` milliseconds after the start (negative times
  // count as 0).
  SheetPose PoseAt(int64_t ms) const;
  // True while a push is under way.
  bool MovingAt(int64_t ms) const;

 private:
  SheetPose RestPose(int64_t index) const;

  SheetPose start_;
  MotionParams motion_;
  int32_t frameWidth_;
  int32_t frameHeight_;
  uint32_t seed_;
};

}  // namespace tq::scene
