/*
 * Builds synthetic fingerprint feature records for tests from a caller-owned mt19937. RandomFinger
 * draws a finger, and Impression derives another touch of it by rotating about the grid centre,
 * shifting, jittering, dropping and adding minutiae. PackRecord lays a Print into a 128-byte
 * record through the zv packing helpers and writes the record sum last. Feature and Template pad
 * or join records into 256-byte buffers, and Text512 and TextBase64 turn any bytes into text.
 * Every call draws from the shared generator, so results depend on call order as well as on the
 * seed.
 */
#include "SyntheticPrints.h"

#include <algorithm>
#include <cmath>

#include "Record.h"

namespace fptest {
namespace {

// These are grid units, not sensor pixels; (54, 72) is the pivot Move rotates about.
constexpr int kWidth = 108;
constexpr int kHeight = 144;
constexpr double kCentreX = 54.0;
constexpr double kCentreY = 72.0;

// Both bounds are inclusive.
int Uniform(std::mt19937& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

// C++ % keeps the sign of the dividend, so -30 % 360 is -30; adding 360 and reducing again gives
// 330.
int Wrap360(int d) { return ((d % 360) + 360) % 360; }

// Accepts x in 1..107 and y in 0..143.
bool Inside(int x, int y) { return x >= 1 && x < kWidth && y >= 0 && y < kHeight; }

// Rotates about the grid centre, adds the touch shift and rounds to the nearest unit. For example,
// at 90 degrees (64, 72) has rx 10 and ry 0 and moves to (54, 82) before the shift.
void Move(double angle, const Touch& touch, int& x, int& y) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double rx = x - kCentreX;
  const double ry = y - kCentreY;
  x = static_cast<int>(std::lround(kCentreX + rx * c - ry * s + touch.dx));
  y = static_cast<int>(std::lround(kCentreY + rx * s + ry * c + touch.dy));
}

}  // namespace

Record PackRecord(const Print& print) {
  Record r{};
  std::vector<PrintMinutia> ordered = print.minutiae;
  // The stable sort keeps minutiae at the same position in their input order. Capping afterwards
  // keeps the first 27 in scan order.
  std::stable_sort(ordered.begin(), ordered.end(), [](const PrintMinutia& a, const PrintMinutia& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  if (ordered.size() > 27) ordered.resize(27);
  r[0] = zv::kTzFormatTag;
  r[1] = static_cast<uint8_t>(ordered.size());
  r[2] = static_cast<uint8_t>(print.quality);
  // At most two singular points are packed, three bytes each, at offsets 4 and 7.
  for (size_t i = 0; i < print.singular.size() && i < 2; ++i) {
    const PrintSingularPoint& p = print.singular[i];
    zv::PackSingularPoint({static_cast<uint8_t>(p.x), static_cast<uint8_t>(p.y), static_cast<uint8_t>(p.reliability),
                           static_cast<uint8_t>(p.code)},
                          &r[4 + 3 * i]);
  }
  r[10] = static_cast<uint8_t>(print.coreDistance);
  std::copy(print.histogram.begin(), print.histogram.end(), r.begin() + 11);
  // The class goes in the high nibble and the confidence in the low one, so class 3 with
  // confidence 2 gives 50.
  r[18] = static_cast<uint8_t>(print.patternClass * 16 + print.confidence);
  // Each division truncates, so quality 80 gives 1200 / 100 = 12, then 6. All minutiae share this
  // one step.
  const auto qualityStep = static_cast<uint8_t>(print.quality * 15 / 100 / 2);
  for (size_t i = 0; i < ordered.size(); ++i) {
    const PrintMinutia& m = ordered[i];
    zv::MinutiaWordFields f;
    f.x = static_cast<uint8_t>(m.x);
    f.y = static_cast<uint8_t>(m.y);
    // Type 1 (ending) becomes bit 0 and type 2 becomes bit 1.
    f.typeBit = static_cast<uint8_t>(m.type - 1);
    f.qualityStep = qualityStep;
    // Roughness 0..8 halves to 0..4.
    f.roughnessStep = static_cast<uint8_t>(m.roughness / 2);
    f.direction = static_cast<uint16_t>(m.direction);
    zv::WriteMinutiaWord(r.data(), static_cast<int>(i), zv::PackMinutiaWord(f));
  }
  // The sum is written after every other field so it sees their final values.
  zv::WriteTzRecordSum(r.data());
  return r;
}

std::array<uint8_t, 256> Feature(const Record& record) {
  std::array<uint8_t, 256> out{};
  std::copy(record.begin(), record.end(), out.begin());
  return out;
}

// The first record fills bytes 0..127 and the second fills bytes 128..255.
std::array<uint8_t, 256> Template(const Record& first, const Record& second) {
  std::array<uint8_t, 256> out{};
  std::copy(first.begin(), first.end(), out.begin());
  std::copy(second.begin(), second.end(), out.begin() + 128);
  return out;
}

Print RandomFinger(std::mt19937& rng, int minutiae, bool withCore) {
  Print p;
  p.quality = Uniform(rng, 40, 95);
  // Minutiae keep a little room between them, as on a real print.
  for (int tries = 0; static_cast<int>(p.minutiae.size()) < minutiae && tries < 5000; ++tries) {
    PrintMinutia m{Uniform(rng, 12, kWidth - 12), Uniform(rng, 12, kHeight - 12), Uniform(rng, 0, 359),
                   Uniform(rng, 1, 2), Uniform(rng, 0, 8)};
    const bool crowded = std::any_of(p.minutiae.begin(), p.minutiae.end(), [&](const PrintMinutia& o) {
      return std::abs(o.x - m.x) + std::abs(o.y - m.y) < 8;
    });
    if (!crowded) p.minutiae.push_back(m);
  }
  if (withCore) {
    p.singular.push_back({Uniform(rng, 40, 68), Uniform(rng, 50, 94), Uniform(rng, 9, 15), Uniform(rng, 1, 16)});
    p.coreDistance = Uniform(rng, 0, 30);
  }
  // The seven bins always sum to 100: each of the first six takes up to half of what remains, and
  // the last takes the rest. For example, 50, 20, 10, 5, 3, 1 leaves 11 for the seventh.
  int left = 100;
  for (int k = 0; k < 7; ++k) {
    const int v = k == 6 ? left : Uniform(rng, 0, left / 2);
    p.histogram[k] = static_cast<uint8_t>(v);
    left -= v;
  }
  p.patternClass = Uniform(rng, 0, 4);
  p.confidence = Uniform(rng, 1, 2);
  return p;
}

Print Impression(const Print& finger, std::mt19937& rng, const Touch& touch) {
  // Histogram, class, confidence and core distance carry over unchanged; minutiae, singular points
  // and quality are rebuilt below.
  Print p = finger;
  p.minutiae.clear();
  const double angle = touch.rotation * M_PI / 180.0;
  std::vector<PrintMinutia> kept = finger.minutiae;
  std::shuffle(kept.begin(), kept.end(), rng);
  // Shuffling first makes the dropped minutiae random ones. If drop is at least the count, none
  // are kept.
  kept.resize(kept.size() > static_cast<size_t>(touch.drop) ? kept.size() - touch.drop : 0);
  for (PrintMinutia m : kept) {
    Move(angle, touch, m.x, m.y);
    m.x += Uniform(rng, -touch.jitter, touch.jitter);
    m.y += Uniform(rng, -touch.jitter, touch.jitter);
    m.direction = Wrap360(m.direction + touch.rotation + Uniform(rng, -3 * touch.jitter, 3 * touch.jitter));
    // Minutiae moved or jittered off the grid are lost, so fewer than size minus drop may survive.
    if (Inside(m.x, m.y)) p.minutiae.push_back(m);
  }
  // Spurious minutiae are appended unsorted; PackRecord restores scan order.
  for (int k = 0; k < touch.add; ++k) {
    p.minutiae.push_back({Uniform(rng, 5, kWidth - 5), Uniform(rng, 5, kHeight - 5), Uniform(rng, 0, 359),
                          Uniform(rng, 1, 2), Uniform(rng, 0, 8)});
  }
  p.singular.clear();
  for (PrintSingularPoint s : finger.singular) {
    Move(angle, touch, s.x, s.y);
    // Codes 1..16 step 22.5 degrees, so a rotation of 45 adds 2 and code 16 becomes (15 + 2 + 32)
    // % 16 + 1 = 2. The +32 keeps the sum non-negative while the rotation rounds to -32 steps or
    // more.
    s.code = (s.code - 1 + static_cast<int>(std::lround(touch.rotation / 22.5)) + 32) % 16 + 1;
    if (Inside(s.x, s.y)) p.singular.push_back(s);
  }
  // The touch shifts quality by up to 10 either way, clamped to 20..100.
  p.quality = std::clamp(finger.quality + Uniform(rng, -10, 10), 20, 100);
  return p;
}

std::string Text512(const uint8_t* bytes, size_t n) {
  // Two characters per byte.
  std::string s(2 * n, '\0');
  zv::EncodeText512(bytes, s.data(), n);
  return s;
}

std::string TextBase64(const uint8_t* bytes, size_t n) {
  // Four characters per started group of three bytes, so 128 bytes give 43 groups and 172
  // characters.
  std::string s(4 * ((n + 2) / 3), '\0');
  zv::EncodeRecordBase64(bytes, n, s.data(), s.size());
  return s;
}

}  // namespace fptest
