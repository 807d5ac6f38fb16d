#pragma once
// Prints whose ridges are the level lines of a phase: a smooth arched phase
// plus one spiral per minutia. Each spiral adds exactly one ridge on one
// side of its centre, so a ridge ends or forks exactly there, which makes
// the minutiae known to the pixel for ground-truth tests.
#include <cstdint>
#include <vector>

#include "MasterPrint.h"

namespace fpsynth {

struct TrueMinutia {
  double x = 0;  // master pixels
  double y = 0;
  int direction = 0;  // degrees, image axes, towards the side with the extra ridge
};

struct PhasePrint {
  MasterPrint master;
  std::vector<TrueMinutia> minutiae;
};

// Minutiae spread over the middle of the print, at least spacing master
// pixels apart.
PhasePrint MakePhasePrint(uint64_t seed, int minutiaCount = 10, double spacing = 34.0);

}  // namespace fpsynth
