// Pixel operations on a photographed page; the counter MP gives the picture's
// size, from which bench/compare.sh prints milliseconds per megapixel.
#include <benchmark/benchmark.h>

#include "Image/ops/PixelOps.h"
#include "image_bench_pictures.h"

namespace {

constexpr int32_t kWidth = 2592, kHeight = 1944;  // 5 megapixels

const TqImageRec& Photo(int32_t type) {
  static imgbench::Image colour = imgbench::MakePagePhoto(kWidth, kHeight, TQ_IMAGE_COLOR);
  static imgbench::Image grey = imgbench::MakePagePhoto(kWidth, kHeight, TQ_IMAGE_GRAY);
  return type == TQ_IMAGE_GRAY ? *grey : *colour;
}

imgbench::Image Blank(int32_t type) {
  TqImageRec* record = nullptr;
  tq::CreateImageRecord(kWidth, kHeight, type, 96, 96, &record);
  return imgbench::Image(record);
}

void PerMegapixel(benchmark::State& state) {
  state.counters["MP"] = kWidth * kHeight / 1e6;
}

template <typename Operation>
void Run(benchmark::State& state, Operation operation) {
  const auto type = static_cast<int32_t>(state.range(0));
  imgbench::Image destination = Blank(type);
  TqImageRec& source = const_cast<TqImageRec&>(Photo(type));
  for (auto _ : state)
    if (operation(&source, destination.get()) != TQ_OK) state.SkipWithError("operation failed");
  PerMegapixel(state);
}

void BM_Grey(benchmark::State& state) { Run(state, tq::ConvertImageToGray); }
void BM_Binarise(benchmark::State& state) {
  Run(state, [](TqImageRec* s, TqImageRec* d) { return tq::BinarizeImage(s, d, nullptr); });
}
void BM_Denoise(benchmark::State& state) { Run(state, tq::DenoiseImage); }
void BM_ClearBackground(benchmark::State& state) { Run(state, tq::ClearImageBackground); }

// Argument: the image type (1 colour, 2 grey). Grey conversion has no work
// on grey images, so only colour is measured.
BENCHMARK(BM_Grey)->Arg(TQ_IMAGE_COLOR)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Binarise)->Arg(TQ_IMAGE_COLOR)->Arg(TQ_IMAGE_GRAY)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Denoise)->Arg(TQ_IMAGE_COLOR)->Arg(TQ_IMAGE_GRAY)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClearBackground)->Arg(TQ_IMAGE_COLOR)->Arg(TQ_IMAGE_GRAY)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
