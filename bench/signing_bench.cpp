// Signing devices: the work done per pen sample and per stroke point (ink on
// the signature and the copy handed to the caller), and the datagram path
// (fragmenting and joining a 64 KiB datagram).
#include <benchmark/benchmark.h>

#include <vector>

#include "core/image/ImageRecord.h"
#include "identity/hid/DatagramFrames.h"
#include "identity/signing/InkLines.h"
#include "identity/signscreen/SignStroke.h"

namespace {

// A sign pad sample: three segments of a 10-pixel pen on a 1280 x 768
// signature, then the copy of the whole signature that each report carries.
void BM_SignPadSample(benchmark::State& state) {
  TqImageRec* image = nullptr;
  tq::CreateImageRecord(1280, 768, TQ_IMAGE_COLOR, 96, 96, &image);
  int step = 0;
  for (auto _ : state) {
    const double x = 100 + (step++ % 1000);
    const tq::InkLine lines[] = {{{x, 300}, {x + 3, 302}, 10}, {{x + 3, 302}, {x + 6, 305}, 10},
                                 {{x + 6, 305}, {x + 9, 306}, 10}};
    tq::DrawInkLines(image->bits, image->width, image->height, image->widthStep, 24, lines);
    TqImageRec* copy = nullptr;
    tq::CloneImageRecord(*image, &copy);
    tq::DeleteImageRecord(copy);
  }
  tq::DeleteImageRecord(image);
}
BENCHMARK(BM_SignPadSample);

// A sign-screen stroke point tapering from width 2 to 20 on a 1920 x 1080
// signing area.
void BM_SignScreenStrokePoint(benchmark::State& state) {
  tq::SignCanvas canvas;
  int step = 0;
  for (auto _ : state) {
    const int pressure = (step % 2) ? 1024 : 60;
    tq::ApplyStrokePoint(canvas, {step == 0, 1920, 1080, pressure, 1024, 20, 200.0 + step % 1500, 500.0});
    ++step;
  }
}
BENCHMARK(BM_SignScreenStrokePoint);

void BM_DatagramRoundTrip(benchmark::State& state) {
  std::vector<uint8_t> datagram(64 * 1024);
  for (size_t i = 0; i < datagram.size(); ++i) datagram[i] = static_cast<uint8_t>(i * 31);
  tq::DatagramAssembler assembler;
  size_t joined = 0;
  for (auto _ : state) {
    for (size_t offset = 0; offset < datagram.size(); offset += tq::kFragmentPayloadBytes)
      assembler.Feed(tq::BuildFragmentReport(1, datagram, offset), [&](const uint8_t*, size_t size) { joined += size; });
  }
  benchmark::DoNotOptimize(joined);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(datagram.size()));
}
BENCHMARK(BM_DatagramRoundTrip);

}  // namespace

BENCHMARK_MAIN();
