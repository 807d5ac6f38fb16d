#pragma once
// Prints whose ridges are the level lines of a phase: a smooth arched phase
// plus one spiral per minutia. Each spiral adds exactly one line on one side
// of its centre: a ridge that ends exactly there, or a valley whose tip is
// there, the ridges round it forking just behind. That makes the minutiae
// known to the pixel for ground-truth tests.
#include <cstdint>
#include <vector>

#include "MasterPrint.h"

namespace fpsynth {

struct TrueMinutia {
  double x = 0;  // master pixels
  double y = 0;
  int direction = 0;  // degrees, image axes, towards the side with the extra line
  // A fork's place is where the ridge centre line splits, a little behind
  // the spiral's centre; an ending's place is the centre itself.
  bool bifurcation = false;
};

struct PhasePrint {
  MasterPrint master;
  std::vector<TrueMinutia> minutiae;
};

// Minutiae spread over the middle of the print, at least spacing master
// pixels apart.
PhasePrint MakePhasePrint(uint64_t seed, int minutiaCount = 10, double spacing = 34.0);

}  // namespace fpsynth
