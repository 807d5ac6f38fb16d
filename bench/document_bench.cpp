// Document benchmarks: finding and straightening a document in an 8-megapixel
// frame (beside a bare OpenCV pipeline doing the same kind of work), and composing a 20-page PDF from JPEG files (load, encode each page
// at the requested quality, write), with the PDF writer's own share of it.
//
// Besides the benchmarks, three commands serve bench/compare.sh, which runs
// the reference tools on the same files:
//   document_bench make-pages DIR COUNT [camera|a4|noisy]
//                                           writes DIR/page-NN.jpg (default a4)
//   document_bench compose OUT QUALITY FILE...
//   document_bench encode QUALITY FILE...   loading and encoding alone, no PDF
// Pages go into the document as images (the document encodes them), so the
// encoder and the writer take turns within each page; the writer's share is
// what the composition costs beyond loading and encoding alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "Image/analysis/CropDeskew.h"
#include "Image/analysis/DocumentDetection.h"
#include "Image/analysis/RegionGeometry.h"
#include "Image/document/PdfDocument.h"
#include "Image/files/ImageCodec.h"
#include "Image/scene/DeskScene.h"
#include "core/image/ImageView.h"
#include "image_bench_pictures.h"

using namespace tq;

namespace {

constexpr int kPages = 20;
constexpr int kQuality = 85;

struct ImageDeleter {
  void operator()(TqImageRec* image) const { DeleteImageRecord(image); }
};
using Image = std::unique_ptr<TqImageRec, ImageDeleter>;

bool MakePages(const std::string& folder, int count, const std::string& kind) {
  std::filesystem::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/page-%02d.jpg", i + 1);
    std::vector<uint8_t> jpeg;
    const imgbench::Image page = imgbench::MakeSample(kind, 1000 + i);
    if (!page || EncodeJpeg(*page, 92, jpeg) != TQ_OK) return false;
    FILE* file = std::fopen((folder + name).c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(jpeg.data(), 1, jpeg.size(), file) == jpeg.size();
    if (std::fclose(file) != 0 || !ok) return false;
  }
  return true;
}

std::wstring Wide(const std::string& path) { return std::wstring(path.begin(), path.end()); }

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Time spent in each step of one composition: loading the files, adding
// the pages (encoding and writing them), opening and finishing the file.
struct ComposeTimes {
  double load = 0, pages = 0, finish = 0;
};

Image Load(const std::string& file) {
  TqImageRec* raw = nullptr;
  if (DecodeImageFile(Wide(file).c_str(), TQ_IMAGE_AUTO, &raw) != TQ_OK) return nullptr;
  return Image(raw);
}

bool Compose(const std::string& out, int quality, const std::vector<std::string>& files, ComposeTimes* times) {
  PdfDocument document;
  auto t = Clock::now();
  if (document.Open(out) != TQ_OK) return false;
  times->finish += Seconds(t);
  for (const std::string& file : files) {
    t = Clock::now();
    const Image image = Load(file);
    if (!image) return false;
    times->load += Seconds(t);
    t = Clock::now();
    if (document.AddImagePage(*image, quality) != TQ_OK) return false;
    times->pages += Seconds(t);
  }
  t = Clock::now();
  const bool ok = document.Close() == TQ_OK;
  times->finish += Seconds(t);
  return ok;
}

// The same loading and encoding without a document: the JPEG goes to one
// buffer, kept across pages, and no further.
struct EncodeTimes {
  double load = 0, encode = 0;
};

bool EncodeOnly(int quality, const std::vector<std::string>& files, EncodeTimes* times) {
  std::vector<uint8_t> jpeg;
  for (const std::string& file : files) {
    auto t = Clock::now();
    const Image image = Load(file);
    if (!image) return false;
    times->load += Seconds(t);
    t = Clock::now();
    if (EncodeJpeg(*image, quality, jpeg) != TQ_OK) return false;
    benchmark::DoNotOptimize(jpeg.data());
    times->encode += Seconds(t);
  }
  return true;
}

const std::vector<std::string>& PageFiles() {
  static const std::vector<std::string> files = [] {
    const std::string folder = std::filesystem::temp_directory_path().string() + "/tq_document_bench_pages";
    std::vector<std::string> list;
    if (!std::filesystem::exists(folder + "/page-20.jpg") && !MakePages(folder, kPages, "a4")) std::abort();
    for (int i = 0; i < kPages; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/page-%02d.jpg", i + 1);
      list.push_back(folder + name);
    }
    return list;
  }();
  return files;
}

// The 8-megapixel desk frame of the detection benchmarks: one sheet turned
// by 23 degrees.
const TqImageRec& DeskFrame8MP() {
  static const Image frame = [] {
    scene::SceneParams p;
    p.width = 3264;
    p.height = 2448;
    p.sheets.push_back(scene::Sheet{2200, 1560, scene::SheetPose{1650, 1200, 23}});
    TqImageRec* raw = nullptr;
    if (scene::RenderSceneImage(p, 0, &raw) != TQ_OK) std::abort();
    return Image(raw);
  }();
  return *frame;
}

// Ours: find the main document, straighten it and cut it out.
void DetectAndDeskew(const TqImageRec& frame) {
  TqRegionPos region;
  TqRegionInfo info;
  if (FindObjectRegion(&frame, &region) != TQ_OK || ComputeRegionInfo(&region, &info) != TQ_OK) std::abort();
  TqImageRec* cut = nullptr;
  if (CreateImageRecord(info.width, info.height, frame.type, frame.xDpi, frame.yDpi, &cut) != TQ_OK) std::abort();
  CropDeskewRegion(&frame, cut, &region);
  DeleteImageRecord(cut);
}

// The reference: the same kind of work in bare OpenCV on the same pixels
// (grey, Otsu, 5 x 5 opening, outer contours, the largest one's minimum-area
// rectangle, an affine warp of the colour picture into a new image).
void BareOpenCvPipeline(const TqImageRec& frame) {
  const cv::Mat colour = MemoryRoiMat(frame);
  cv::Mat grey, bw;
  cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
  cv::threshold(grey, bw, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  cv::morphologyEx(bw, bw, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(bw, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  const auto largest = std::max_element(contours.begin(), contours.end(), [](const auto& a, const auto& b) {
    return cv::contourArea(a) < cv::contourArea(b);
  });
  if (largest == contours.end()) std::abort();
  const cv::RotatedRect box = cv::minAreaRect(*largest);
  cv::Mat turn = cv::getRotationMatrix2D(box.center, box.angle, 1.0);
  turn.at<double>(0, 2) += box.size.width / 2 - box.center.x;
  turn.at<double>(1, 2) += box.size.height / 2 - box.center.y;
  cv::Mat cut;
  cv::warpAffine(colour, cut, turn, box.size, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
  benchmark::DoNotOptimize(cut.data);
}

void BM_DetectAndDeskew8MP(benchmark::State& state) {
  const TqImageRec& frame = DeskFrame8MP();
  for (auto _ : state) DetectAndDeskew(frame);
}
BENCHMARK(BM_DetectAndDeskew8MP)->Unit(benchmark::kMillisecond);

void BM_BareOpenCvPipeline8MP(benchmark::State& state) {
  const TqImageRec& frame = DeskFrame8MP();
  for (auto _ : state) BareOpenCvPipeline(frame);
}
BENCHMARK(BM_BareOpenCvPipeline8MP)->Unit(benchmark::kMillisecond);

// Both in turns within each iteration, so that a shared, busy machine slows
// them alike; the counter "ratio" is ours over the bare pipeline (aim <= 1.2).
void BM_DetectAndDeskewVsBareOpenCv8MP(benchmark::State& state) {
  const TqImageRec& frame = DeskFrame8MP();
  double ours = 0, bare = 0;
  for (auto _ : state) {
    auto t = Clock::now();
    DetectAndDeskew(frame);
    ours += Seconds(t);
    t = Clock::now();
    BareOpenCvPipeline(frame);
    bare += Seconds(t);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = 1000 * ours / n;
  state.counters["bare_ms"] = 1000 * bare / n;
  state.counters["ratio"] = ours / bare;
}
BENCHMARK(BM_DetectAndDeskewVsBareOpenCv8MP)->Unit(benchmark::kMillisecond);

// The whole composition, with the share of each step as counters, and the
// writer's share: what adding the pages costs beyond encoding them alone.
void BM_ComposePdf20(benchmark::State& state) {
  const std::vector<std::string>& files = PageFiles();
  const std::string out = std::filesystem::temp_directory_path().string() + "/tq_document_bench.pdf";
  ComposeTimes times;
  EncodeTimes alone;
  for (auto _ : state) {
    if (!Compose(out, kQuality, files, &times)) std::abort();
    state.PauseTiming();
    if (!EncodeOnly(kQuality, files, &alone)) std::abort();
    state.ResumeTiming();
  }
  const double total = times.load + times.pages + times.finish;
  state.counters["load_share"] = times.load / total;
  state.counters["pages_share"] = times.pages / total;
  state.counters["writer_share"] = std::max(0.0, times.pages + times.finish - alone.encode) / total;
  std::filesystem::remove(out);
}
BENCHMARK(BM_ComposePdf20)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "make-pages" && (argc == 4 || argc == 5)) {
    return MakePages(argv[2], std::atoi(argv[3]), argc == 5 ? argv[4] : "a4") ? 0 : 1;
  }
  if (command == "compose" && argc >= 5) {
    ComposeTimes times;
    const auto start = Clock::now();
    const bool ok = Compose(argv[2], std::atoi(argv[3]), std::vector<std::string>(argv + 4, argv + argc), &times);
    std::printf("%.3f load %.3f pages %.3f finish %.3f\n", Seconds(start), times.load, times.pages, times.finish);
    return ok ? 0 : 1;
  }
  if (command == "encode" && argc >= 4) {
    EncodeTimes times;
    const auto start = Clock::now();
    const bool ok = EncodeOnly(std::atoi(argv[2]), std::vector<std::string>(argv + 3, argv + argc), &times);
    std::printf("%.3f load %.3f encode %.3f\n", Seconds(start), times.load, times.encode);
    return ok ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
