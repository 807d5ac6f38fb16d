// JPEG encoding and decoding of a 13-megapixel camera frame, as the SDK does
// it (from and into images in memory), and a 2-megapixel frame saved through
// the public header into a file and into a stream, side by side. `--write-samples DIR` writes a camera
// frame, an A4 page and a noisy picture as DIR/<kind>.bmp and .jpg (kinds
// "camera", "a4", "noisy"), for bench/compare.sh to run cjpeg, djpeg and
// tq_convert on. The 13-megapixel frame saved again and again into one
// stream runs in turns with libjpeg-turbo's tjCompress2 into a buffer kept
// from one frame to the next, and the 2-megapixel frame saved into a new
// stream each time (as JPEG and as TIFF) with tjCompress2 into a fresh
// buffer.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Image/files/ImageCodec.h"
#include "SideBySide.h"
#include "TqBase.h"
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

// A 1920 x 1080 camera frame saved as a JPEG through the public header:
// into a file (TqSaveImage: encode, fsync, rename over) and into a stream
// (TqSaveImageToStream: encode into memory), the same stream each time as a
// caller sending frame after frame would keep one, or a new one each time. The file goes to $TMPDIR (else
// /var/tmp), which should be on a disk. Repetitions give min/median/max.
const TqImageRec& FullHdFrame() {
  static imgbench::Image frame = imgbench::MakePagePhoto(1920, 1080, TQ_IMAGE_COLOR);
  return *frame;
}

double Least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Most(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

bool SdkReady() {
  static const bool ready = TqInitSdk() == TQ_OK;
  return ready;
}

void BM_SaveJpeg2MPToFile(benchmark::State& state) {
  if (!SdkReady()) return state.SkipWithError("the SDK did not start");
  const char* folder = std::getenv("TMPDIR");
  const std::string path = std::string(folder && *folder ? folder : "/var/tmp") + "/tq_codec_bench_" +
                           std::to_string(getpid()) + ".jpg";
  const std::wstring widePath(path.begin(), path.end());
  auto* image = const_cast<TqImageRec*>(&FullHdFrame());
  for (auto _ : state)
    if (TqSaveImage(image, widePath.c_str(), kQuality) != TQ_OK) state.SkipWithError("save failed");
  struct stat saved {};
  stat(path.c_str(), &saved);
  state.counters["bytes"] = static_cast<double>(saved.st_size);
  std::remove(path.c_str());
}
BENCHMARK(BM_SaveJpeg2MPToFile)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(7)
    ->ComputeStatistics("min", Least)
    ->ComputeStatistics("max", Most);

void BM_SaveJpeg2MPToStream(benchmark::State& state) {
  if (!SdkReady()) return state.SkipWithError("the SDK did not start");
  TqStream stream = nullptr;
  if (TqCreateStream(&stream) != TQ_OK) return state.SkipWithError("no stream");
  auto* image = const_cast<TqImageRec*>(&FullHdFrame());
  for (auto _ : state)
    if (TqSaveImageToStream(image, stream, TQ_STREAM_JPEG, kQuality) != TQ_OK) state.SkipWithError("save failed");
  uint64_t size = 0;
  TqGetStreamSize(stream, &size);
  state.counters["bytes"] = static_cast<double>(size);
  TqDestroyStream(stream);
}
BENCHMARK(BM_SaveJpeg2MPToStream)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(7)
    ->ComputeStatistics("min", Least)
    ->ComputeStatistics("max", Most);

// The same into a stream made for each save, as a caller that sends each
// frame off with its own stream would.
void BM_SaveJpeg2MPToNewStream(benchmark::State& state) {
  if (!SdkReady()) return state.SkipWithError("the SDK did not start");
  auto* image = const_cast<TqImageRec*>(&FullHdFrame());
  uint64_t size = 0;
  for (auto _ : state) {
    TqStream stream = nullptr;
    if (TqCreateStream(&stream) != TQ_OK || TqSaveImageToStream(image, stream, TQ_STREAM_JPEG, kQuality) != TQ_OK)
      state.SkipWithError("save failed");
    TqGetStreamSize(stream, &size);
    TqDestroyStream(stream);
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_SaveJpeg2MPToNewStream)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(7)
    ->ComputeStatistics("min", Least)
    ->ComputeStatistics("max", Most);

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// The 13-megapixel frame saved as a JPEG again and again into one stream
// (TqSaveImageToStream), as a caller sending frame after frame keeps one,
// against tjCompress2 of the same rows (bottom-up B, G, R; 4:2:0, the
// quality the same) into a buffer it keeps, each frame in turn. Besides the
// times (medians, SideBySide.h): the page faults of a save and the JPEG's
// size on either side, so the two are seen to do the same work.
void BM_SaveJpeg13MPToStreamVsTurbo(benchmark::State& state) {
  if (!SdkReady()) return state.SkipWithError("the SDK did not start");
  auto* image = const_cast<TqImageRec*>(&Frame());
  TqStream stream = nullptr;
  if (TqCreateStream(&stream) != TQ_OK) return state.SkipWithError("no stream");
  tjhandle turbo = tjInitCompress();
  unsigned long room = tjBufSize(image->width, image->height, TJSAMP_420);
  unsigned char* kept = tjAlloc(static_cast<int>(room));
  if (!turbo || !kept) {
    if (kept) tjFree(kept);
    if (turbo) tjDestroy(turbo);
    TqDestroyStream(stream);
    return state.SkipWithError("no libjpeg-turbo compressor");
  }
  unsigned long peerBytes = 0;
  long oursFaults = 0, peerFaults = 0;
  bool failed = false;
  bench::SideBySide timing;
  for (auto _ : state) {
    timing.Run(
        [&] {
          const long before = MinorFaults();
          failed |= TqSaveImageToStream(image, stream, TQ_STREAM_JPEG, kQuality) != TQ_OK;
          oursFaults += MinorFaults() - before;
        },
        [&] {
          const long before = MinorFaults();
          peerBytes = room;
          failed |= tjCompress2(turbo, image->bits, image->width, image->widthStep, image->height, TJPF_BGR, &kept,
                                &peerBytes, TJSAMP_420, kQuality, TJFLAG_NOREALLOC | TJFLAG_BOTTOMUP) != 0;
          peerFaults += MinorFaults() - before;
        });
    if (failed) {
      state.SkipWithError("a save failed");
      break;
    }
  }
  uint64_t oursBytes = 0;
  TqGetStreamSize(stream, &oursBytes);
  timing.Report(state, "stream", "turbo");
  const double saves = std::max<double>(1, static_cast<double>(state.iterations()));
  state.counters["stream_faults"] = static_cast<double>(oursFaults) / saves;
  state.counters["turbo_faults"] = static_cast<double>(peerFaults) / saves;
  state.counters["stream_bytes"] = static_cast<double>(oursBytes);
  state.counters["turbo_bytes"] = static_cast<double>(peerBytes);
  tjFree(kept);
  tjDestroy(turbo);
  TqDestroyStream(stream);
}
BENCHMARK(BM_SaveJpeg13MPToStreamVsTurbo)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The 1920 x 1080 frame saved into a new stream each time (TqCreateStream,
// TqSaveImageToStream in `format`, TqDestroyStream) against the same
// process's own tjCompress2 of the same rows into a fresh buffer (the buffer
// pointer null, so libjpeg-turbo allocates it; tjFree after), in turns. A
// save that leaves the allocator handing out fresh pages shows in the page
// faults of both sides, the host's too. Besides the times (medians): the
// faults of a save and of an encode, and the size of what each side made.
void Save2MPToNewStreamVsTurbo(benchmark::State& state, int32_t format) {
  if (!SdkReady()) return state.SkipWithError("the SDK did not start");
  auto* image = const_cast<TqImageRec*>(&FullHdFrame());
  tjhandle turbo = tjInitCompress();
  if (!turbo) return state.SkipWithError("no libjpeg-turbo compressor");
  uint64_t oursBytes = 0;
  unsigned long peerBytes = 0;
  long oursFaults = 0, peerFaults = 0;
  bool failed = false;
  bench::SideBySide timing;
  for (auto _ : state) {
    timing.Run(
        [&] {
          const long before = MinorFaults();
          TqStream stream = nullptr;
          failed |= TqCreateStream(&stream) != TQ_OK ||
                    TqSaveImageToStream(image, stream, format, kQuality) != TQ_OK;
          TqGetStreamSize(stream, &oursBytes);
          TqDestroyStream(stream);
          oursFaults += MinorFaults() - before;
        },
        [&] {
          const long before = MinorFaults();
          unsigned char* fresh = nullptr;
          peerBytes = 0;
          failed |= tjCompress2(turbo, image->bits, image->width, image->widthStep, image->height, TJPF_BGR, &fresh,
                                &peerBytes, TJSAMP_420, kQuality, TJFLAG_BOTTOMUP) != 0;
          tjFree(fresh);
          peerFaults += MinorFaults() - before;
        });
    if (failed) {
      state.SkipWithError("a save failed");
      break;
    }
  }
  timing.Report(state, "stream", "turbo");
  const double saves = std::max<double>(1, static_cast<double>(state.iterations()));
  state.counters["stream_faults"] = static_cast<double>(oursFaults) / saves;
  state.counters["turbo_faults"] = static_cast<double>(peerFaults) / saves;
  state.counters["stream_bytes"] = static_cast<double>(oursBytes);
  state.counters["turbo_bytes"] = static_cast<double>(peerBytes);
  tjDestroy(turbo);
}

void BM_SaveJpeg2MPToNewStreamVsTurbo(benchmark::State& state) { Save2MPToNewStreamVsTurbo(state, TQ_STREAM_JPEG); }
BENCHMARK(BM_SaveJpeg2MPToNewStreamVsTurbo)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The same as a TIFF, which libtiff writes seeking back into what it wrote.
void BM_SaveTiff2MPToNewStreamVsTurbo(benchmark::State& state) { Save2MPToNewStreamVsTurbo(state, TQ_STREAM_TIFF); }
BENCHMARK(BM_SaveTiff2MPToNewStreamVsTurbo)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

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
