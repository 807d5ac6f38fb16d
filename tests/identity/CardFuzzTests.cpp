// A short deterministic run of the card data fuzzing entry: random and
// edge-case blocks through every parser of device data.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "fuzz/CardFuzzEntry.h"
#include "tests/base/SdkFixture.h"

namespace {

class CardFuzzTest : public SdkTest {};

TEST_F(CardFuzzTest, RandomAndEdgeBlocksParseWithinTheRecord) {
  std::mt19937 random(16);
  std::vector<std::vector<uint8_t>> inputs = {{}, std::vector<uint8_t>(256, 0), std::vector<uint8_t>(2400, 0xFF)};
  // Surrogate halves, card-type characters and digits where numbers go.
  for (uint8_t fill : {0xD8, 0xDC, 0x49, 0x4A, 0x30}) inputs.emplace_back(2400, fill);
  for (int i = 0; i < 300; ++i) {
    std::vector<uint8_t> input(random() % 2600);
    for (uint8_t& byte : input) byte = static_cast<uint8_t>(random());
    inputs.push_back(std::move(input));
  }
  for (const std::vector<uint8_t>& input : inputs) EXPECT_TRUE(cardfuzz::ParseEverything(input.data(), input.size()));
}

}  // namespace
