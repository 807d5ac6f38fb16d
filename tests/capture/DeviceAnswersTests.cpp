#include <gtest/gtest.h>

#include <vector>

#include "fuzz/DeviceAnswersFuzzEntry.h"

namespace {

// Devices that answer noise: many short scripts and a few long ones.
TEST(DeviceAnswersTest, TheEngineSurvivesDevicesThatAnswerAnything) {
  uint64_t state = 20261212;
  auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint8_t>(state >> 56);
  };
  for (size_t length : {0, 1, 7, 64, 300, 1000, 5000, 20000}) {
    // Long scripts reach the stream: more of them.
    for (int round = 0; round < (length >= 1000 ? 60 : 12); ++round) {
      std::vector<uint8_t> script(length);
      for (uint8_t& byte : script) byte = next();
      EXPECT_TRUE(capfuzz::DriveDevice(script.data(), script.size())) << length << " round " << round;
    }
  }
}

}  // namespace
