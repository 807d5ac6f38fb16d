#pragma once
// Synthetic fingerprint records for tests and benchmarks: a random "finger"
// (minutiae, singular points, ridge-period histogram, class) and impressions
// of it moved, jittered and partly lost the way a second touch of the same
// finger would be, packed into 128-byte records as extraction writes them.
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace fptest {

struct PrintMinutia {
  int x = 0;  // 2-pixel units, 0..107
  int y = 0;  // 0..143
  int direction = 0;  // 0..359
  int type = 1;       // 1 ending, 2 bifurcation
  int roughness = 0;  // 0..8
};

struct PrintSingularPoint {
  int x = 0;
  int y = 0;
  int reliability = 0;  // 0..15
  int code = 1;         // 1..16
};

struct Print {
  std::vector<PrintMinutia> minutiae;
  std::vector<PrintSingularPoint> singular;
  int quality = 80;
  int coreDistance = 255;
  std::array<uint8_t, 7> histogram{};
  int patternClass = 0;
  int confidence = 1;
};

using Record = std::array<uint8_t, 128>;

// Minutiae are stored in scan order (y, then x) as extraction meets them.
Record PackRecord(const Print& print);
// 256-byte feature (record + zeros) or template (two records).
std::array<uint8_t, 256> Feature(const Record& record);
std::array<uint8_t, 256> Template(const Record& first, const Record& second);

Print RandomFinger(std::mt19937& rng, int minutiae, bool withCore);

struct Touch {
  int rotation = 0;  // degrees
  int dx = 0;
  int dy = 0;
  int jitter = 1;  // +- units of position and +- 3x degrees of direction
  int drop = 2;    // minutiae lost
  int add = 1;     // spurious minutiae
};
Print Impression(const Print& finger, std::mt19937& rng, const Touch& touch);

// Text forms of any bytes.
std::string Text512(const uint8_t* bytes, size_t n);
std::string TextBase64(const uint8_t* bytes, size_t n);

}  // namespace fptest
