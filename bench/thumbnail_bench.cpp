// Showing a folder of camera photos as tiles. `--write-folder DIR COUNT`
// writes COUNT copies of a 13-megapixel JPEG photo into DIR; `--show DIR`
// adds every .jpg of DIR to a strip and prints the milliseconds the adding
// took and until the first and every tile had its picture, all from the
// first add ("add_ms first_ms all_ms"), for
// bench/compare.sh to set against decoding the same files at full size.
// Without arguments: the picture of one tile, as the loader makes it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Image/files/ImageCodec.h"
#include "display/thumbnail/ThumbnailLoader.h"
#include "display/thumbnail/ThumbnailStrip.h"
#include "image_bench_pictures.h"
#include "platform/Text.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::vector<uint8_t> PhotoJpeg() {
  imgbench::Image photo = imgbench::MakePagePhoto(imgbench::kCameraWidth, imgbench::kCameraHeight, TQ_IMAGE_COLOR);
  std::vector<uint8_t> bytes;
  tq::EncodeJpeg(*photo, 75, bytes);
  return bytes;
}

int WriteFolder(const std::string& folder, int count) {
  fs::create_directories(folder);
  const std::vector<uint8_t> jpeg = PhotoJpeg();
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/photo-%03d.jpg", i);
    std::ofstream(folder + name, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()),
                                                         static_cast<std::streamsize>(jpeg.size()));
  }
  return 0;
}

// Tiles whose picture is no longer their kind's icon.
int LoadedTiles(TqThumbnail strip) {
  std::lock_guard<std::mutex> lock(strip->itemLock);
  const qint64 icon = strip->icons.Of(tq::thumbnail::FileKind::kImage).cacheKey();
  return static_cast<int>(std::count_if(strip->items.begin(), strip->items.end(),
                                        [&](const auto& item) { return item->bitmap.cacheKey() != icon; }));
}

int Show(const std::string& folder, int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  TqInitSdk();
  QWidget parent;
  parent.resize(800, 600);
  parent.show();
  TqThumbnail strip = nullptr;
  if (TqCreateThumbnail(reinterpret_cast<TqWnd>(&parent), TQ_THUMBNAIL_GRID, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, &strip) != TQ_OK)
    return 1;
  const TqRect rect{0, 0, 800, 600};
  TqSetThumbnailPosition(strip, &rect);
  std::vector<std::wstring> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".jpg") files.push_back(platform::Utf8ToWide(entry.path().string()));
  std::sort(files.begin(), files.end());
  const auto start = Clock::now();
  for (const auto& file : files) TqAddThumbnailItem(strip, file.c_str());
  const double addMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  double firstMs = -1;
  const int total = static_cast<int>(files.size());
  for (;;) {
    QApplication::processEvents(QEventLoop::AllEvents, 1);
    const int loaded = LoadedTiles(strip);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (loaded > 0 && firstMs < 0) firstMs = ms;
    if (loaded == total) {
      std::printf("%.1f %.1f %.1f\n", addMs, firstMs, ms);
      break;
    }
  }
  TqDestroyThumbnail(strip);
  TqDeinitSdk();
  return 0;
}

void BM_TilePicture13MP(benchmark::State& state) {
  const std::string path = (fs::temp_directory_path() / "thumbnail_bench_photo.jpg").string();
  const std::vector<uint8_t> jpeg = PhotoJpeg();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()),
                                              static_cast<std::streamsize>(jpeg.size()));
  const std::wstring wide = platform::Utf8ToWide(path);
  for (auto _ : state) {
    QImage picture = tq::thumbnail::MakeImageThumbnail(wide);
    if (picture.isNull()) state.SkipWithError("no picture");
    benchmark::DoNotOptimize(picture.constBits());
  }
  fs::remove(path);
}
BENCHMARK(BM_TilePicture13MP)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--write-folder") == 0) return WriteFolder(argv[2], std::atoi(argv[3]));
  if (argc == 3 && std::strcmp(argv[1], "--show") == 0) return Show(argv[2], argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
