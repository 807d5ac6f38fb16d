// Short deterministic runs of the signing fuzz entries: random bytes and
// edge cases as device reports, peer JSON and stroke points.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fuzz/SigningFuzzEntry.h"

namespace {

// Builds the inputs for one test: three fixed edge cases first (empty, 1025 zero bytes, 4100 bytes
// of 0xFF), then `count` random ones from a Mersenne Twister seeded with `seed`, so every run sees
// the same bytes.
std::vector<std::vector<uint8_t>> RandomInputs(uint32_t seed, size_t count, size_t maxSize) {
  std::mt19937 random(seed);
  std::vector<std::vector<uint8_t>> inputs = {{}, std::vector<uint8_t>(1025, 0), std::vector<uint8_t>(4100, 0xFF)};
  for (size_t i = 0; i < count; ++i) {
    // The length falls in [0, maxSize), so maxSize must not be zero.
    std::vector<uint8_t> input(random() % maxSize);
    for (uint8_t& byte : input) byte = static_cast<uint8_t>(random());
    inputs.push_back(std::move(input));
  }
  return inputs;
}

std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

// Each entry returns false when a result breaks a promise of the code under test, and EXPECT_TRUE
// turns that into a failure naming the input's place in the loop.
TEST(SigningFuzz, DatagramReports) {
  for (const auto& input : RandomInputs(18, 300, 6000))
    EXPECT_TRUE(signfuzz::FeedDatagramReports(input.data(), input.size()));
}

TEST(SigningFuzz, PeerJson) {
  std::vector<std::vector<uint8_t>> inputs = RandomInputs(19, 300, 400);
  // Hand-written edge cases go after the random bytes: numbers out of range or not finite, wrong
  // JSON types, deep nesting, a byte order mark and an object cut off before its close.
  for (const char* text : {
           R"({"func":"signelement","width":"99999999","height":"-1","x":"nan","y":"inf","pressure":"5","pressure_max":"1"})",
           R"({"func":"signelement","width":"50","height":"50","x":"1e308","y":"-1e308","pressure":"1","pressure_max":"1","pen_width":"-2147483648"})",
           R"({"func":"get_device_info","info":[1,2],"ret":{"a":1}})", R"({"func":{},"page_id":[]})",
           "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[",
           "{\"func\":\"signok\",\"page_id\":\"\\u0000\"}", "\xEF\xBB\xBF{}", "{\"func\":\"cancel\",\"ret\":\"0\"", "nul\0l"})
    inputs.push_back(Text(text));
  for (const auto& input : inputs) EXPECT_TRUE(signfuzz::ReadPeerJson(input.data(), input.size()));
}

TEST(SigningFuzz, Strokes) {
  for (const auto& input : RandomInputs(20, 200, 600)) EXPECT_TRUE(signfuzz::DrawStrokes(input.data(), input.size()));
}

}  // namespace
