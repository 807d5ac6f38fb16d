// The live viewer's hot path: composing a written frame (copy, orientation,
// grey mode, a text watermark) and painting it into the window, against a
// plain memcpy of the same frame; and frames per second sustained by a
// writer thread while the window is shown (under Xvfb when a display is set,
// else on the offscreen platform).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cwchar>
#include <thread>
#include <vector>

#include "Image/scene/DeskScene.h"
#include "TqBase.h"
#include "display/viewer/ViewerAccess.h"
#include "display/viewer/ViewerLayout.h"

namespace {

using Clock = std::chrono::steady_clock;

struct ViewerSetup {
  TqWnd window = nullptr;
  TqViewer viewer = nullptr;
  TqFont font = nullptr;
  TqImageRec* frame = nullptr;

  ViewerSetup(int32_t width, int32_t height) {
    TqInitSdk();
    TqCreateTopLevelWindow(L"viewer bench", 1280, 960, &window);
    TqCreateViewer(window, nullptr, nullptr, &viewer);
    const TqRect whole{0, 0, 1280, 960};
    TqSetViewerPosition(viewer, &whole);
    TqFontInfo info{};
    info.height = -40;
    std::wcscpy(info.faceName, L"DejaVu Sans");
    TqCreateFont(&info, &font);
    WatermarkInfo stamp{};
    stamp.type = TQ_WATERMARK_TEXT;
    stamp.mask = 0x7f;
    std::wcscpy(stamp.text, L"2026-12-12 08:00:00");
    stamp.font = font;
    stamp.color = 0x0000FF;
    stamp.opacity = 255;
    stamp.position = TQ_WATERMARK_BOTTOM_RIGHT;
    stamp.size = 300;
    TqWatermark mark = nullptr;
    TqAddViewerWatermark(viewer, &stamp, &mark);
    TqEnableViewerColorTransform(viewer, TQ_VIEWER_COLOR_GRAY);
    tq::scene::SceneParams params;
    params.width = width;
    params.height = height;
    params.sheets.push_back({width * 0.5, height * 0.6, {width * 0.5, height * 0.5, 8}});
    tq::scene::RenderSceneImage(params, 0, &frame);
  }
  ~ViewerSetup() {
    TqDestroyViewer(viewer);
    TqDestroyTopLevelWindow(window);
    TqDestroyFont(font);
    tq::DeleteImageRecord(frame);
    TqDeinitSdk();
  }
  TqViewerRec& Record() { return *tq::display::LiveViewers().Find(viewer); }
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Compose + paint of one 8-megapixel frame on the window thread; the ratio
// counter divides it by a memcpy of the frame's bytes.
void BM_ComposeAndPaint8MP(benchmark::State& state) {
  ViewerSetup setup(3264, 2448);
  const size_t bytes = static_cast<size_t>(setup.frame->widthStep) * setup.frame->height;
  std::vector<uint8_t> copy(bytes);
  double viewerSeconds = 0, copySeconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    TqWriteImageToViewer(setup.viewer, setup.frame);
    tq::display::OnViewerRedrawMessage(setup.Record());
    const auto middle = Clock::now();
    std::memcpy(copy.data(), setup.frame->bits, bytes);
    benchmark::DoNotOptimize(copy.data());
    const auto end = Clock::now();
    viewerSeconds += Seconds(middle - start);
    copySeconds += Seconds(end - middle);
  }
  state.counters["viewer_ms"] = viewerSeconds * 1000 / state.iterations();
  state.counters["memcpy_ms"] = copySeconds * 1000 / state.iterations();
  state.counters["ratio"] = viewerSeconds / copySeconds;
}
BENCHMARK(BM_ComposeAndPaint8MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// A writer thread writes frames as fast as it can for a second while the
// window thread runs its event loop; written and painted frames per second.
// Repaints fold into one pending message, so the queue cannot grow: the
// counter max_pending_redraws stays at 1.
void BM_SustainedFps(benchmark::State& state) {
  ViewerSetup setup(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
  QApplication::processEvents();
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::thread writer([&] {
      while (!stop.load()) {
        TqWriteImageToViewer(setup.viewer, setup.frame);
        ++written;
      }
    });
    int painted = 0;
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(1)) {
      const bool pending = setup.Record().redrawPending.load();
      QApplication::processEvents(QEventLoop::AllEvents, 5);
      painted += pending && !setup.Record().redrawPending.load();
    }
    stop = true;
    writer.join();
    const double elapsed = Seconds(Clock::now() - start);
    state.counters["written_fps"] = written / elapsed;
    state.counters["painted_fps"] = painted / elapsed;
  }
}
BENCHMARK(BM_SustainedFps)->Args({1920, 1080})->Args({3264, 2448})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
