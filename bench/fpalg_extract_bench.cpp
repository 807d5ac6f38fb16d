// Feature extraction: time per image (median of repetitions) and images per
// second on 1, 2 and 4 threads, over a set of synthetic touches.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "Impression.h"
#include "MasterPrint.h"
#include "fpalg/Extraction.h"

namespace {

const std::vector<std::vector<uint8_t>>& Images() {
  static const std::vector<std::vector<uint8_t>> images = [] {
    std::vector<std::vector<uint8_t>> v;
    for (uint64_t finger = 1; finger <= 8; ++finger) {
      const fpsynth::MasterPrint master = fpsynth::RandomMasterPrint(finger);
      for (uint64_t touch = 0; touch < 4; ++touch) {
        const uint64_t seed = finger * 10 + touch;
        v.push_back(fpsynth::RenderImpression(master, fpsynth::RandomImpression(seed), seed));
      }
    }
    return v;
  }();
  return images;
}

void BM_ExtractFeature(benchmark::State& state) {
  const auto& images = Images();
  std::array<uint8_t, 256> tz{};
  size_t i = static_cast<size_t>(state.thread_index()) * 7;
  for (auto _ : state) {
    const int r = zv::ExtractTzFromImage(images[i % images.size()].data(), tz.data());
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(tz.data());
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}

// Time per image: one thread, repeated, reported as the median.
BENCHMARK(BM_ExtractFeature)->Name("ExtractFeature/time_per_image")->Repetitions(9)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
// Throughput: items_per_second across all threads.
BENCHMARK(BM_ExtractFeature)->Name("ExtractFeature/throughput")->Threads(1)->Threads(2)->Threads(4)->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
