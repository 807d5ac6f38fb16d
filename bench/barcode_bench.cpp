// Barcode decoding of a 5-megapixel frame holding a QR code and a Code 128:
// the SDK (barcode manager with the shipped engine, from the colour or grey
// frame to an info object) against the engine's reader called directly on
// the frame's grey pixels, in the same run. The ratios show the manager's
// own cost (the grey conversion, the copy of the ROI, the info).
#include <benchmark/benchmark.h>

#include <cstdlib>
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

void BM_EngineDirect5MP(benchmark::State& state) {
  TqInitSdk();
  TqImage image = Frame(TQ_IMAGE_GRAY);
  unsigned char* bits = nullptr;
  int32_t stride = 0;
  TqGetImageBits(image, &bits);
  TqGetImageWidthStep(image, &stride);
  // Top-down rows, as the engine receives them.
  std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight);
  for (int32_t y = 0; y < kHeight; ++y)
    std::copy_n(bits + static_cast<size_t>(kHeight - 1 - y) * stride, kWidth, pixels.data() + size_t{kWidth} * y);
  for (auto _ : state) {
    const auto found = tq::engines::ReadEveryCode(tq::engines::GreyView{pixels.data(), kWidth, kHeight, kWidth}, 64);
    if (found.size() != 2) state.SkipWithError("not two codes");
    benchmark::DoNotOptimize(found.data());
  }
  TqDestroyImage(image);
  TqDeinitSdk();
}
BENCHMARK(BM_EngineDirect5MP)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
