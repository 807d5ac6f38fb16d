// Barcode decoding of a 5-megapixel frame holding a QR code and a Code 128:
// the SDK (barcode manager with the shipped engine, from the colour or grey
// frame to an info object) against the engine's reader called directly on
// the frame's grey pixels, in the same run. The ratios show the manager's
// own cost (the grey conversion, the copy of the ROI, the info).
// BM_ManagerOverEngine5MP gives those ratios from one loop that runs the
// three paths in turn, in a rotating order, on the thread's CPU clock: on a
// loaded machine the separate benchmarks above drift by more than the
// manager's share between one another's runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "BarcodePictures.h"
#include "TqBase.h"
#include "recognition/engines/barcode/EveryCodeReader.h"

namespace {

constexpr int32_t kWidth = 2592, kHeight = 1944;

TqImage Frame(int32_t type) {
  TqImage image = recotest::WhiteImage(kWidth, kHeight, type);
  recotest::DrawBarcode(image, recotest::Symbology::kQrCode, L"https://example.com/档案/0042", 600, 500, 400, 400);
  recotest::DrawBarcode(image, recotest::Symbology::kCode128, L"TQ-128-0042", 1400, 1200, 700, 160);
  return image;
}

void BM_SdkDecode5MP(benchmark::State& state) {
  TqInitSdk();
  TqBarcodeMgr mgr = nullptr;
  if (TqCreateBarcodeMgr(nullptr, &mgr) != TQ_OK) {
    state.SkipWithError("no barcode engine beside the SDK");
    return;
  }
  TqImage image = Frame(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    TqBarcodeInfo info = nullptr;
    if (TqCreateBarcodeInfo(mgr, image, &info) != TQ_OK) state.SkipWithError("not decoded");
    int32_t count = 0;
    TqGetBarcodeCount(info, &count);
    if (count != 2) state.SkipWithError("not two codes");
    TqDestroyBarcodeInfo(info);
  }
  TqDestroyImage(image);
  TqDestroyBarcodeMgr(mgr);
  TqDeinitSdk();
}
BENCHMARK(BM_SdkDecode5MP)->Arg(TQ_IMAGE_GRAY)->Arg(TQ_IMAGE_COLOR)->Unit(benchmark::kMillisecond);

// The grey frame's pixels as top-down rows, as the engine receives them.
std::vector<uint8_t> TopDownRows(TqImage image) {
  unsigned char* bits = nullptr;
  int32_t stride = 0;
  TqGetImageBits(image, &bits);
  TqGetImageWidthStep(image, &stride);
  std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight);
  for (int32_t y = 0; y < kHeight; ++y)
    std::copy_n(bits + static_cast<size_t>(kHeight - 1 - y) * stride, kWidth, pixels.data() + size_t{kWidth} * y);
  return pixels;
}

bool EngineReadsTwo(const std::vector<uint8_t>& pixels) {
  const auto found = tq::engines::ReadEveryCode(tq::engines::GreyView{pixels.data(), kWidth, kHeight, kWidth}, 64);
  benchmark::DoNotOptimize(found.data());
  return found.size() == 2;
}

bool ManagerReadsTwo(TqBarcodeMgr mgr, TqImage image) {
  TqBarcodeInfo info = nullptr;
  if (TqCreateBarcodeInfo(mgr, image, &info) != TQ_OK) return false;
  int32_t count = 0;
  TqGetBarcodeCount(info, &count);
  TqDestroyBarcodeInfo(info);
  return count == 2;
}

void BM_EngineDirect5MP(benchmark::State& state) {
  TqInitSdk();
  TqImage image = Frame(TQ_IMAGE_GRAY);
  const std::vector<uint8_t> pixels = TopDownRows(image);
  for (auto _ : state)
    if (!EngineReadsTwo(pixels)) state.SkipWithError("not two codes");
  TqDestroyImage(image);
  TqDeinitSdk();
}
BENCHMARK(BM_EngineDirect5MP)->Unit(benchmark::kMillisecond);

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// One iteration is a round of the three paths; the counters are the
// medians over the rounds of manager / engine in CPU time, and of the
// engine's own CPU time.
void BM_ManagerOverEngine5MP(benchmark::State& state) {
  TqInitSdk();
  TqBarcodeMgr mgr = nullptr;
  if (TqCreateBarcodeMgr(nullptr, &mgr) != TQ_OK) {
    state.SkipWithError("no barcode engine beside the SDK");
    return;
  }
  TqImage grey = Frame(TQ_IMAGE_GRAY), colour = Frame(TQ_IMAGE_COLOR);
  const std::vector<uint8_t> pixels = TopDownRows(grey);
  std::vector<double> colourRatios, greyRatios, engineMs;
  for (auto _ : state) {
    std::array<double, 3> ms{};  // engine, grey, colour
    for (int k = 0; k < 3; ++k) {
      const int path = (k + static_cast<int>(colourRatios.size())) % 3;
      const double start = ThreadCpuMs();
      const bool two = path == 0 ? EngineReadsTwo(pixels) : ManagerReadsTwo(mgr, path == 1 ? grey : colour);
      ms[path] = ThreadCpuMs() - start;
      if (!two) state.SkipWithError("not two codes");
    }
    engineMs.push_back(ms[0]);
    greyRatios.push_back(ms[1] / ms[0]);
    colourRatios.push_back(ms[2] / ms[0]);
  }
  if (!colourRatios.empty()) {
    state.counters["colour_x"] = Median(colourRatios);
    state.counters["grey_x"] = Median(greyRatios);
    state.counters["engine_ms"] = Median(engineMs);
  }
  TqDestroyImage(grey);
  TqDestroyImage(colour);
  TqDestroyBarcodeMgr(mgr);
  TqDeinitSdk();
}
BENCHMARK(BM_ManagerOverEngine5MP)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
BENCHMARK_MAIN();
