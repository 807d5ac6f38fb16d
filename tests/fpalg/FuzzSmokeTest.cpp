#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Record.h"
#include "SyntheticPrints.h"
#include "fuzz/MatchFuzzEntry.h"

namespace {

// The fuzz entry over a fixed set of inputs: random bytes in every mode, and
// real records with a few bytes flipped, which reach deep into the matchers.
TEST(MatchFuzzSmoke, DeterministicInputs) {
  std::mt19937 rng(2024);
  std::vector<uint8_t> seedInput;
  {
    const fptest::Print finger = fptest::RandomFinger(rng, 22, true);
    std::vector<fptest::Record> records;
    for (int k = 0; k < 9; ++k) records.push_back(fptest::PackRecord(fptest::Impression(finger, rng, {k, 1, 1, 1, 2, 1})));
    for (const auto& r : records) seedInput.insert(seedInput.end(), r.begin(), r.end());
  }
  for (int run = 0; run < 1500; ++run) {
    std::vector<uint8_t> input;
    input.push_back(static_cast<uint8_t>(rng()));
    input.push_back(static_cast<uint8_t>(rng() % 12));
    if (run % 2 == 0) {
      input.insert(input.end(), seedInput.begin(), seedInput.end());
      for (int flips = rng() % 6; flips > 0; --flips) input[2 + rng() % seedInput.size()] = static_cast<uint8_t>(rng());
    } else {
      input.resize(2 + rng() % 2400);
      for (size_t k = 2; k < input.size(); ++k) input[k] = static_cast<uint8_t>(rng());
    }
    fpfuzz::RunMatchFuzzInput(input.data(), input.size());
  }
  SUCCEED();
}

}  // namespace
