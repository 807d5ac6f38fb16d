#pragma once
// Master prints grown the way ridges settle along a flow field: start from
// noise and filter it again and again with small oriented filters that
// follow the field, until ridges of one period remain. Where the flow cannot
// be followed by parallel lines, ridges end and fork on their own.
#include <cstdint>
#include <vector>

#include "RidgeField.h"

namespace fpsynth {

struct FlowPoint {
  double x = 0;  // master pixels
  double y = 0;
};

// Ridge orientation from cores and deltas: each core turns the flow by half
// a turn round it, each delta by half a turn the other way.
struct FlowModel {
  std::vector<FlowPoint> cores;
  std::vector<FlowPoint> deltas;
  double baseAngle = 0;  // radians

  // Ridge orientation at (x, y), radians, image axes (y down).
  double orientation(double x, double y) const;
};

struct MasterPrint {
  RidgeField field;
  FlowModel flow;
  double period = 0;  // master pixels between ridges
};

constexpr int kMasterWidth = 208;
constexpr int kMasterHeight = 256;

// A random finger: a core, or a core and a delta below it, and a period of
// about 0.46 mm.
FlowModel RandomFlow(uint64_t seed);
MasterPrint GrowMasterPrint(const FlowModel& flow, double period, uint64_t seed);
MasterPrint RandomMasterPrint(uint64_t seed);

}  // namespace fpsynth
