// fpaccuracy: false match and false non-match rates of the library's exports
// on synthetic fingers, at the five strictness levels.
//
//   fpaccuracy [--fingers N] [--threads T]
//
// Each finger is a grown master print touched six times (rotation, shift,
// elastic warp, contrast, noise, now and then a partial crop): three
// touches make its template (GetTzBase64, GetMBBase64), three are probes.
// Genuine attempts: every finger's template against its own probes.
// Impostor attempts: every finger's template against the first probe of
// the next three fingers. A probe that yields no feature, or a finger that
// yields no template, counts as a non-match.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "FirRecord.h"
#include "Impression.h"
#include "MasterPrint.h"
#include "zvCapacitiveAlg.h"

namespace {

constexpr int kEnrolTouches = 3;
constexpr int kProbeTouches = 3;
constexpr int kImpostorsPerFinger = 3;
constexpr int kLevels = 5;

struct Finger {
  bool enrolled = false;
  std::string templateText;
  std::vector<std::string> probes;  // empty text: no feature
  int failedTouches = 0;
};

std::string Feature(const fpsynth::MasterPrint& master, uint64_t touchSeed) {
  const auto pixels = fpsynth::RenderImpression(master, fpsynth::RandomImpression(touchSeed), touchSeed);
  const auto record = fpsynth::WrapFirRecord(pixels);
  std::string text(344, '\0');
  if (GetTzBase64(record.data(), text.data()) != 0) return {};
  return text;
}

Finger MakeFinger(int index) {
  const uint64_t seed = 1000 + static_cast<uint64_t>(index);
  const fpsynth::MasterPrint master = fpsynth::RandomMasterPrint(seed);
  Finger finger;
  std::vector<std::string> enrol;
  for (int t = 0; t < kEnrolTouches; ++t) {
    enrol.push_back(Feature(master, seed * 100 + t));
    if (enrol.back().empty()) ++finger.failedTouches;
  }
  for (int t = 0; t < kProbeTouches; ++t) {
    finger.probes.push_back(Feature(master, seed * 100 + kEnrolTouches + t));
    if (finger.probes.back().empty()) ++finger.failedTouches;
  }
  if (!enrol[0].empty() && !enrol[1].empty() && !enrol[2].empty()) {
    finger.templateText.assign(344, '\0');
    finger.enrolled =
        GetMBBase64(enrol[0].data(), enrol[1].data(), enrol[2].data(), finger.templateText.data()) > 0;
  }
  return finger;
}

bool Matches(const Finger& owner, const std::string& probe, int level) {
  if (!owner.enrolled || probe.empty()) return false;
  return FingerMatchBase64(owner.templateText.data(), probe.data(), level) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int fingers = 100;
  int threads = 4;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--fingers" && i + 1 < argc) fingers = std::atoi(argv[++i]);
    else if (a == "--threads" && i + 1 < argc) threads = std::atoi(argv[++i]);
    else {
      std::fprintf(stderr, "usage: fpaccuracy [--fingers N] [--threads T]\n");
      return 2;
    }
  }
  if (fingers < 2 || threads < 1) {
    std::fprintf(stderr, "fpaccuracy: needs at least 2 fingers and 1 thread\n");
    return 2;
  }

  std::vector<Finger> all(static_cast<size_t>(fingers));
  std::atomic<int> next{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (int i = next++; i < fingers; i = next++) all[static_cast<size_t>(i)] = MakeFinger(i);
    });
  }
  for (auto& w : workers) w.join();

  int notEnrolled = 0;
  int failedTouches = 0;
  for (const Finger& f : all) {
    notEnrolled += !f.enrolled;
    failedTouches += f.failedTouches;
  }
  const int genuine = fingers * kProbeTouches;
  const int impostor = fingers * std::min(kImpostorsPerFinger, fingers - 1);
  std::printf("%d synthetic fingers, %d touches each: %d touches gave no feature, %d fingers no template\n", fingers,
              kEnrolTouches + kProbeTouches, failedTouches, notEnrolled);
  std::printf("%d genuine and %d impostor attempts (feature against template, FingerMatchBase64)\n\n", genuine,
              impostor);
  std::printf("| level | threshold | false match rate | false non-match rate |\n");
  std::printf("|---|---|---|---|\n");
  const int thresholds[kLevels] = {30, 40, 50, 60, 70};
  for (int level = 1; level <= kLevels; ++level) {
    int falseNonMatches = 0;
    int falseMatches = 0;
    for (int f = 0; f < fingers; ++f) {
      const Finger& owner = all[static_cast<size_t>(f)];
      for (const std::string& probe : owner.probes) falseNonMatches += !Matches(owner, probe, level);
      for (int k = 1; k <= std::min(kImpostorsPerFinger, fingers - 1); ++k) {
        const Finger& other = all[static_cast<size_t>((f + k) % fingers)];
        falseMatches += Matches(owner, other.probes[0], level);
      }
    }
    std::printf("| %d | %d | %.2f %% (%d/%d) | %.2f %% (%d/%d) |\n", level, thresholds[level - 1],
                100.0 * falseMatches / impostor, falseMatches, impostor, 100.0 * falseNonMatches / genuine,
                falseNonMatches, genuine);
  }
  return 0;
}
