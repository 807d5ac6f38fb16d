// JPEG encoding and decoding of a 13-megapixel camera frame, as the SDK does
// it (from and into images in memory). `--write-samples DIR` writes the same
// frame as DIR/frame.ppm and DIR/frame.bmp and its JPEG as DIR/frame.jpg, for
// bench/compare.sh to run cjpeg, djpeg and tq_convert on.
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

bool WriteSamples(const std::string& folder) {
  const TqImageRec& frame = Frame();
  FILE* ppm = std::fopen((folder + "/frame.ppm").c_str(), "wb");
  if (!ppm) return false;
  std::fprintf(ppm, "P6\n%d %d\n255\n", frame.width, frame.height);
  std::vector<uint8_t> rgb(static_cast<size_t>(frame.width) * 3);
  for (int32_t y = 0; y < frame.height; ++y) {
    const uint8_t* row = tq::PictureRow(frame, y);
    for (int32_t x = 0; x < frame.width; ++x)
      rgb[3 * x] = row[3 * x + 2], rgb[3 * x + 1] = row[3 * x + 1], rgb[3 * x + 2] = row[3 * x];
    std::fwrite(rgb.data(), 1, rgb.size(), ppm);
  }
  std::fclose(ppm);
  const auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    FILE* out = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!out) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && ok;
  };
  std::vector<uint8_t> bmp;
  return write("frame.jpg", FrameJpeg()) && tq::EncodeImageMemory(frame, tq::ImageFormat::kBmp, 0, bmp) == TQ_OK &&
         write("frame.bmp", bmp);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write-samples") == 0) return WriteSamples(argv[2]) ? 0 : 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
