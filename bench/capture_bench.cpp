// Camera frames: our conversion or decoding of a frame into the SDK's
// bottom-up B, G, R image against its peer doing the same work in the same
// loop (YUY2: OpenCV's cvtColor then flip; MJPG: libjpeg-turbo decoding
// bottom-up straight into the buffer); and frames per second through the
// whole stream path (an emulated device that fills its buffers once, as DMA
// would, the streaming thread, the conversion into the reused image, the
// callback) against that conversion alone. bench/compare.sh prints the ratios.
#include <benchmark/benchmark.h>

#include <linux/videodev2.h>

#include <opencv2/imgproc.hpp>
#include <turbojpeg.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "Image/files/ImageCodec.h"
#include "Image/scene/DeskScene.h"
#include "SideBySide.h"
#include "capture/frames/FramePipeline.h"
#include "capture/frames/Yuy2ToBgr.h"
#include "capture/v4l2/V4l2Device.h"
#include "capture/v4l2/V4l2Stream.h"
#include "capture/virtual/EmulatedVideoDevice.h"

namespace {

using tq::capture::EmulatedVideoDevice;

// A desk scene with a page, as the document camera sees it.
cv::Mat Scene(int width, int height) {
  tq::scene::SceneParams params;
  params.width = width;
  params.height = height;
  tq::scene::Sheet page;
  page.height = height * 0.7;
  page.width = page.height / 1.414;
  page.pose = {width / 2.0, height / 2.0, 5};
  params.sheets = {page};
  cv::Mat picture;
  tq::scene::RenderScene(params, 0, picture);
  return picture;
}

std::vector<uint8_t> EncodedFrame(uint32_t fourcc, int width, int height) {
  const cv::Mat picture = Scene(width, height);
  std::vector<uint8_t> frame;
  if (fourcc == V4L2_PIX_FMT_YUYV) {
    frame.resize(static_cast<size_t>(width) * height * 2);
    tq::capture::ConvertBgrToYuy2(picture.data, static_cast<int32_t>(picture.step), width, height, frame.data(),
                                  width * 2);
    return frame;
  }
  cv::Mat flipped;
  cv::flip(picture, flipped, 0);
  TqImageRec view{};
  view.bits = flipped.data;
  view.width = width;
  view.height = height;
  view.widthStep = static_cast<int32_t>(flipped.step);
  view.type = TQ_IMAGE_COLOR;
  view.xDpi = view.yDpi = 96;
  view.roi = tq::WholeRoi(width, height);
  tq::EncodeJpeg(view, 85, frame);
  return frame;
}

tq::capture::CurrentFormat FormatOf(uint32_t fourcc, int width, int height) {
  tq::capture::CurrentFormat format;
  format.fourcc = fourcc;
  format.format = {tq::capture::SubtypeOfFourcc(fourcc), 30, width, height};
  format.bytesPerLine = fourcc == V4L2_PIX_FMT_YUYV ? static_cast<uint32_t>(width) * 2 : 0;
  return format;
}

// As many copies of the frame as the stream has buffers, taken in turn: a
// device's buffers are never all in the cache either.
constexpr size_t kStreamBuffers = 4;

void Bare(benchmark::State& state, uint32_t fourcc, int width, int height) {
  const std::vector<std::vector<uint8_t>> frames(kStreamBuffers, EncodedFrame(fourcc, width, height));
  tq::capture::FramePipeline pipeline;
  pipeline.Configure(FormatOf(fourcc, width, height), 0, 0);
  size_t next = 0;
  for (auto _ : state) {
    const std::vector<uint8_t>& frame = frames[next++ % kStreamBuffers];
    TqImageRec* image = pipeline.Convert(frame.data(), frame.size());
    if (!image) state.SkipWithError("frame not converted");
    benchmark::DoNotOptimize(image);
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The peer's work on one frame: OpenCV converting YUY2 into a top-down
// picture and turning it into the bottom-up image; libjpeg-turbo decoding
// MJPG bottom-up into the image's rows (its own flag, no second pass).
class PeerConversion {
 public:
  PeerConversion(uint32_t fourcc, int width, int height)
      : fourcc_(fourcc), width_(width), height_(height), turbo_(tjInitDecompress()) {
    const int step = (width * 3 + 3) & ~3;
    image_.assign(static_cast<size_t>(step) * height, 0);
    bottomUp_ = cv::Mat(height, width, CV_8UC3, image_.data(), step);
    topDown_.create(height, width, CV_8UC3);
  }
  ~PeerConversion() { tjDestroy(turbo_); }
  bool Convert(const std::vector<uint8_t>& frame) {
    if (fourcc_ == V4L2_PIX_FMT_YUYV) {
      cv::cvtColor(cv::Mat(height_, width_, CV_8UC2, const_cast<uint8_t*>(frame.data())), topDown_,
                   cv::COLOR_YUV2BGR_YUY2);
      cv::flip(topDown_, bottomUp_, 0);
      return true;
    }
    return tjDecompress2(turbo_, frame.data(), frame.size(), image_.data(), width_, static_cast<int>(bottomUp_.step),
                         height_, TJPF_BGR, TJFLAG_BOTTOMUP) == 0;
  }

 private:
  uint32_t fourcc_;
  int width_, height_;
  tjhandle turbo_;
  std::vector<uint8_t> image_;
  cv::Mat bottomUp_, topDown_;
};

// Ours and the peer in turns on the same frames, each iteration one frame
// each.
void VsPeer(benchmark::State& state, uint32_t fourcc, int width, int height) {
  const std::vector<std::vector<uint8_t>> frames(kStreamBuffers, EncodedFrame(fourcc, width, height));
  tq::capture::FramePipeline pipeline;
  pipeline.Configure(FormatOf(fourcc, width, height), 0, 0);
  PeerConversion peer(fourcc, width, height);
  // Once untimed: both sides' images touched.
  pipeline.Convert(frames[0].data(), frames[0].size());
  peer.Convert(frames[0]);
  bench::SideBySide timing;
  size_t next = 0;
  for (auto _ : state) {
    const std::vector<uint8_t>& frame = frames[next++ % kStreamBuffers];
    TqImageRec* image = nullptr;
    bool converted = false;
    timing.Run([&] { image = pipeline.Convert(frame.data(), frame.size()); }, [&] { converted = peer.Convert(frame); });
    benchmark::DoNotOptimize(image);
    if (!image || !converted) state.SkipWithError("frame not converted");
  }
  timing.Report(state, "ours", "peer");
}

void Stream(benchmark::State& state, uint32_t fourcc, int width, int height) {
  const std::vector<uint8_t> frame = EncodedFrame(fourcc, width, height);
  tq::capture::EmulatedDeviceSetup setup;
  setup.formats = {{fourcc, {{false, static_cast<uint32_t>(width), static_cast<uint32_t>(height)}}, {30}}};
  // Each buffer is filled once; later frames cost the device nothing.
  std::set<uint8_t*> filled;
  auto device = std::make_shared<EmulatedVideoDevice>(
      setup, [&](const tq::capture::FrameRequest&, uint8_t* buffer, size_t capacity) {
        const size_t size = std::min(frame.size(), capacity);
        if (filled.insert(buffer).second) std::memcpy(buffer, frame.data(), size);
        return size;
      });
  std::unique_ptr<tq::capture::VideoPort> port = device->Open();
  tq::capture::CurrentFormat format;
  tq::capture::ReadDeviceFormat(*port, format);
  tq::capture::FramePipeline pipeline;
  pipeline.Configure(format, 0, 0);

  std::mutex mutex;
  std::condition_variable delivered;
  uint64_t frames = 0;
  auto sink = [&](const tq::capture::RawFrame& raw) {
    TqImageRec* image = pipeline.Convert(raw.data, raw.bytesUsed);
    benchmark::DoNotOptimize(image);
    std::lock_guard<std::mutex> lock(mutex);
    ++frames;
    delivered.notify_one();
    return image != nullptr;
  };
  std::unique_ptr<tq::capture::V4l2Stream> stream;
  if (tq::capture::V4l2Stream::Start(*port, nullptr, sink, 5000, stream) != TQ_OK) {
    state.SkipWithError("stream did not start");
    return;
  }
  uint64_t seen;
  {
    std::lock_guard<std::mutex> lock(mutex);
    seen = frames;
  }
  for (auto _ : state) {
    std::unique_lock<std::mutex> lock(mutex);
    delivered.wait(lock, [&] { return frames > seen; });
    seen = frames;
  }
  stream.reset();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_VsPeerYuy2_1080p(benchmark::State& s) { VsPeer(s, V4L2_PIX_FMT_YUYV, 1920, 1080); }
void BM_VsPeerYuy2_8MP(benchmark::State& s) { VsPeer(s, V4L2_PIX_FMT_YUYV, 3264, 2448); }
void BM_VsPeerMjpg_1080p(benchmark::State& s) { VsPeer(s, V4L2_PIX_FMT_MJPEG, 1920, 1080); }
void BM_VsPeerMjpg_8MP(benchmark::State& s) { VsPeer(s, V4L2_PIX_FMT_MJPEG, 3264, 2448); }
void BM_BareYuy2_1080p(benchmark::State& s) { Bare(s, V4L2_PIX_FMT_YUYV, 1920, 1080); }
void BM_StreamYuy2_1080p(benchmark::State& s) { Stream(s, V4L2_PIX_FMT_YUYV, 1920, 1080); }
void BM_BareYuy2_8MP(benchmark::State& s) { Bare(s, V4L2_PIX_FMT_YUYV, 3264, 2448); }
void BM_StreamYuy2_8MP(benchmark::State& s) { Stream(s, V4L2_PIX_FMT_YUYV, 3264, 2448); }
void BM_BareMjpg_1080p(benchmark::State& s) { Bare(s, V4L2_PIX_FMT_MJPEG, 1920, 1080); }
void BM_StreamMjpg_1080p(benchmark::State& s) { Stream(s, V4L2_PIX_FMT_MJPEG, 1920, 1080); }
void BM_BareMjpg_8MP(benchmark::State& s) { Bare(s, V4L2_PIX_FMT_MJPEG, 3264, 2448); }
void BM_StreamMjpg_8MP(benchmark::State& s) { Stream(s, V4L2_PIX_FMT_MJPEG, 3264, 2448); }

BENCHMARK(BM_VsPeerYuy2_1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_VsPeerYuy2_8MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_VsPeerMjpg_1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_VsPeerMjpg_8MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_BareYuy2_1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_StreamYuy2_1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_BareYuy2_8MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_StreamYuy2_8MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_BareMjpg_1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_StreamMjpg_1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_BareMjpg_8MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_StreamMjpg_8MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
