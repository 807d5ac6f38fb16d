/*
 * Deterministic generator: four 64-bit state words are filled from successive SplitMix outputs of
 * the seed, and next() mixes and advances them with shifts, xors and rotations. Every other draw
 * is built only on next(), so one seed replays the same values on any platform. normal() keeps the
 * second Box-Muller value for the following call, so mixing normal() with other draws changes
 * which numbers each caller receives.
 */
#pragma once
// Seeded random numbers with the same sequence on every platform (the
// standard library's distributions differ between implementations).
#include <cmath>
#include <cstdint>

namespace fpsynth {

class SynthRandom {
 public:
  explicit SynthRandom(uint64_t seed) {
    uint64_t s = seed;
    // s is passed by reference and advances on each call, so the four words are consecutive
    // outputs rather than copies of one value.
    for (uint64_t& word : state_) word = SplitMix(s);
  }

  uint64_t next() {
    const uint64_t result = Rotl(state_[1] * 5, 7) * 9;
    const uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 45);
    return result;
  }

  // Uniform in [0, 1).
  double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
  // When hi equals lo this always returns lo; with hi below lo the draw falls in (hi, lo].
  double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
  // Uniform integer in [lo, hi].
  int integer(int lo, int hi) { return lo + static_cast<int>(uniform() * (hi - lo + 1)); }
  bool chance(double p) { return uniform() < p; }

  // Standard normal (Box-Muller).
  double normal() {
    if (hasSpare_) {
      hasSpare_ = false;
      return spare_;
    }
    double u = 0.0;
    // Zero is redrawn because log(0) would make r infinite.
    do {
      u = uniform();
    } while (u <= 0.0);
    const double v = uniform();
    const double r = std::sqrt(-2.0 * std::log(u));
    spare_ = r * std::sin(2.0 * kPi * v);
    hasSpare_ = true;
    return r * std::cos(2.0 * kPi * v);
  }

  static constexpr double kPi = 3.14159265358979323846;

 private:
  static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  static uint64_t SplitMix(uint64_t& s) {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  uint64_t state_[4] = {};
  double spare_ = 0.0;
  bool hasSpare_ = false;
};

}  // namespace fpsynth
