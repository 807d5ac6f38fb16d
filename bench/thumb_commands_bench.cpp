// The strip's file commands on camera-sized pictures: turning a 13-megapixel
// JPEG in place (losslessly, and by decoding and encoding again when its size
// is no whole number of blocks) and combining two such captures.
// Modes for bench/compare.sh: --write FILE WIDTH HEIGHT makes a capture-like
// JPEG; --turn FILE turns it once to the right, as a whole process.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

#include "app/thumbs/FileRotation.h"
#include "app/thumbs/ImageCombine.h"
#include "base/TqBase.h"
#include "platform/Text.h"

namespace {

namespace fs = std::filesystem;

// main sets this before any benchmark runs, and the benchmarks build their file paths from it.
fs::path g_folder;

// A page-like picture: a bright gradient, noise, and dark strokes like text.
bool WriteCapture(const std::string& path, int32_t width, int32_t height) {
  TqImage image = nullptr;
  if (TqCreateImage(width, height, 1, &image) != TQ_OK) return false;
  unsigned char* bits = nullptr;
  int32_t stride = 0;
  TqGetImageBits(image, &bits);
  TqGetImageWidthStep(image, &stride);
  // The fixed seed makes every run write the same noise, so timings compare across runs.
  std::mt19937 random(7);
  for (int32_t y = 0; y < height; ++y) {
    unsigned char* row = bits + static_cast<size_t>(y) * stride;
    for (int32_t x = 0; x < width; ++x) {
      // Strokes fill every third 24-row band, broken every fourth 9-pixel run, and take 2 of each
      // 7 columns.
      const bool stroke = (y / 24) % 3 == 0 && (x / 9) % 4 != 0 && x % 7 < 2;
      const int base = stroke ? 40 : 200 + 40 * x / width - 30 * y / height;
      // The noise adds -4..+4 to base, and the clamp keeps each channel within 0..255.
      for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<unsigned char>(std::clamp(base + static_cast<int>(random() % 9) - 4, 0, 255));
    }
  }
  const bool saved = TqSaveImage(image, platform::Utf8ToWide(path).c_str(), 90) == TQ_OK;
  TqDestroyImage(image);
  return saved;
}

// Each iteration turns the file left by the previous one. Its width and height swap but stay 4160
// and 3120, both multiples of 16.
void BM_TurnJpegLossless(benchmark::State& state) {
  const std::wstring path = platform::Utf8ToWide((g_folder / "whole.jpg").string());
  for (auto _ : state)
    if (scanner::RotateImageFile(path, scanner::Turn::kRight, 300, 300, 90) != scanner::RotateOutcome::kRotated)
      state.SkipWithError("turn failed");
}
BENCHMARK(BM_TurnJpegLossless)->Unit(benchmark::kMillisecond);

void BM_TurnJpegDecoded(benchmark::State& state) {
  const std::wstring path = platform::Utf8ToWide((g_folder / "partial.jpg").string());
  for (auto _ : state)
    if (scanner::RotateImageFile(path, scanner::Turn::kRight, 300, 300, 90) != scanner::RotateOutcome::kRotated)
      state.SkipWithError("turn failed");
}
BENCHMARK(BM_TurnJpegDecoded)->Unit(benchmark::kMillisecond);

void BM_CombineTwoCaptures(benchmark::State& state) {
  const std::vector<std::wstring> paths = {platform::Utf8ToWide((g_folder / "whole.jpg").string()),
                                           platform::Utf8ToWide((g_folder / "partial.jpg").string())};
  for (auto _ : state) {
    const scanner::OwnedImage combined = scanner::CombineImageFiles(paths, {scanner::kSideBySide, true, 10});
    if (!combined) state.SkipWithError("combine failed");
  }
}
BENCHMARK(BM_CombineTwoCaptures)->Unit(benchmark::kMillisecond);

}  // namespace

// The program has three modes. Five arguments starting with --write only write a file, three
// starting with --turn only turn one, and anything else runs the benchmarks.
int main(int argc, char** argv) {
  if (TqInitSdk() != TQ_OK) return 1;
  int status = 0;
  if (argc == 5 && std::strcmp(argv[1], "--write") == 0) {
    status = WriteCapture(argv[2], std::atoi(argv[3]), std::atoi(argv[4])) ? 0 : 1;
  } else if (argc == 3 && std::strcmp(argv[1], "--turn") == 0) {
    status = scanner::RotateImageFile(platform::Utf8ToWide(argv[2]), scanner::Turn::kRight, 300, 300, 90) ==
                     scanner::RotateOutcome::kRotated
                 ? 0
                 : 1;
  } else {
    // The process id in the name keeps concurrent runs from sharing a folder.
    g_folder = fs::temp_directory_path() / ("thumb_commands_bench." + std::to_string(getpid()));
    fs::create_directories(g_folder);
    // partial.jpg is one pixel larger each way, so its size is no whole number of blocks.
    if (!WriteCapture((g_folder / "whole.jpg").string(), 4160, 3120) ||
        !WriteCapture((g_folder / "partial.jpg").string(), 4161, 3121))
      status = 1;
    benchmark::Initialize(&argc, argv);
    // A failed write skips every benchmark, but the folder is still removed and status stays 1.
    if (status == 0) benchmark::RunSpecifiedBenchmarks();
    fs::remove_all(g_folder);
  }
  // Reached in every mode once TqInitSdk has succeeded.
  TqDeinitSdk();
  return status;
}
