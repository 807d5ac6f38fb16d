// Switches the fill light of a fill-light model on and off as often as the
// first argument says: the other process of the cross-process test.
#include <cstdlib>
#include <string>

#include "capture/filllight/FillLight.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  tq::capture::ScopedFillLightFolder folder(argv[2]);
  const int rounds = std::atoi(argv[1]);
  for (int i = 0; i < rounds; ++i)
    if (tq::capture::SetCameraFillLight(0x1b17, 0x0211, i % 2 == 0) != TQ_OK) return 1;
  return 0;
}
