// JPEG encoding and decoding of a 13-megapixel camera frame, as the SDK does
// it (from and into images in memory). `--write-samples DIR` writes a camera
// frame, an A4 page and a noisy picture as DIR/<kind>.bmp and .jpg (kinds
// "camera", "a4", "noisy"), for bench/compare.sh to run cjpeg, djpeg and
// tq_convert on.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Image/files/ImageCodec.h"
#include "image_bench_pictures.h"

namespace {

constexpr int kQuality = 75;  // cjpeg's default

const TqImageRec& Frame() {
  static imgbench::Image frame =
      imgbench::MakePagePhoto(imgbench::kCameraWidth, imgbench::kCameraHeight, TQ_IMAGE_COLOR);
  return *frame;
}

const std::vector<uint8_t>& FrameJpeg() {
  static const std::vector<uint8_t> jpeg = [] {
    std::vector<uint8_t> bytes;
    tq::EncodeJpeg(Frame(), kQuality, bytes);
    return bytes;
  }();
  return jpeg;
}

void BM_JpegEncode13MP(benchmark::State& state) {
  const TqImageRec& frame = Frame();
  std::vector<uint8_t> out;
  for (auto _ : state) {
    if (tq::EncodeJpeg(frame, kQuality, out) != TQ_OK) state.SkipWithError("encode failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_JpegEncode13MP)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_JpegDecode13MP(benchmark::State& state) {
  const std::vector<uint8_t>& jpeg = FrameJpeg();
  for (auto _ : state) {
    TqImageRec* image = nullptr;
    if (tq::DecodeImageMemory(jpeg, TQ_IMAGE_AUTO, &image) != TQ_OK) state.SkipWithError("decode failed");
    tq::DeleteImageRecord(image);
  }
}
BENCHMARK(BM_JpegDecode13MP)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The camera path: every frame decoded into one buffer.
void BM_JpegDecodeInto13MP(benchmark::State& state) {
  const std::vector<uint8_t>& jpeg = FrameJpeg();
  TqImageRec* target = nullptr;
  tq::CreateImageRecord(imgbench::kCameraWidth, imgbench::kCameraHeight, TQ_IMAGE_COLOR, 96, 96, &target);
  for (auto _ : state)
    if (tq::DecodeJpegFrameInto(jpeg, *target) != TQ_OK) state.SkipWithError("decode failed");
  tq::DeleteImageRecord(target);
}
BENCHMARK(BM_JpegDecodeInto13MP)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Each kind of picture as DIR/<kind>.jpg (quality 75) and DIR/<kind>.bmp.
bool WriteSamples(const std::string& folder) {
  const auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    FILE* out = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!out) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && ok;
  };
  for (const char* kind : {"camera", "a4", "noisy"}) {
    const imgbench::Image picture = imgbench::MakeSample(kind, 1);
    std::vector<uint8_t> jpeg, bmp;
    if (!picture || tq::EncodeJpeg(*picture, kQuality, jpeg) != TQ_OK ||
        tq::EncodeImageMemory(*picture, tq::ImageFormat::kBmp, 0, bmp) != TQ_OK ||
        !write(std::string(kind) + ".jpg", jpeg) || !write(std::string(kind) + ".bmp", bmp)) {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write-samples") == 0) return WriteSamples(argv[2]) ? 0 : 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
