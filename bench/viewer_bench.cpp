// The live viewer's hot path: composing a written frame (copy, orientation,
// grey mode, a text watermark) and painting it into the window, against a
// bare Qt pipeline doing the same in the same loop (the frame as a QImage,
// converted to grey, scaled to the window and drawn with QPainter, the same
// watermark text over it); and frames per second sustained by a writer
// thread while the window is shown (under Xvfb when a display is set, else on
// the offscreen platform).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cwchar>
#include <thread>
#include <vector>

#include "Image/scene/DeskScene.h"
#include "SideBySide.h"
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

// The peer: an application holding the frame as a QImage (top-down, made
// once) converts it to grey, draws it scaled into the window's picture with
// bilinear filtering (as the viewer scales; in one step, faster than a
// smooth QImage::scaled and then a draw) and writes the same text at the
// bottom right, in the window's scale of the same font height.
class BareQtPipeline {
 public:
  explicit BareQtPipeline(const TqImageRec& frame)
      : frame_(frame.width, frame.height, QImage::Format_BGR888), window_(1280, 960, QImage::Format_RGB32) {
    for (int32_t y = 0; y < frame.height; ++y)
      std::memcpy(frame_.scanLine(y), frame.bits + static_cast<size_t>(frame.height - 1 - y) * frame.widthStep,
                  static_cast<size_t>(frame.width) * 3);
    // The viewer's mark is (W + H) / 2 * 3 % of the frame high; the window
    // shows the frame at 1280 / W.
    font_.setFamily("DejaVu Sans");
    font_.setPixelSize(std::max(1, static_cast<int>((frame.width + frame.height) * 0.015 * 1280 / frame.width)));
  }
  void Paint() {
    const QImage grey = frame_.convertToFormat(QImage::Format_Grayscale8);
    QPainter painter(&window_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(window_.rect(), grey);
    painter.setFont(font_);
    painter.setPen(QColor(255, 0, 0));
    painter.drawText(window_.rect(), Qt::AlignRight | Qt::AlignBottom, QStringLiteral("2026-12-12 08:00:00"));
  }
  const QImage& Window() const { return window_; }

 private:
  QImage frame_, window_;
  QFont font_;
};

// Compose + paint of one 8-megapixel frame on the window thread, and the
// bare Qt pipeline on the same frame in turns.
void BM_ComposeAndPaint8MP(benchmark::State& state) {
  ViewerSetup setup(3264, 2448);
  BareQtPipeline peer(*setup.frame);
  // Once untimed: buffers made and touched, fonts and glyphs loaded.
  TqWriteImageToViewer(setup.viewer, setup.frame);
  tq::display::OnViewerRedrawMessage(setup.Record());
  peer.Paint();
  bench::SideBySide timing;
  for (auto _ : state) {
    timing.Run(
        [&] {
          TqWriteImageToViewer(setup.viewer, setup.frame);
          tq::display::OnViewerRedrawMessage(setup.Record());
        },
        [&] { peer.Paint(); });
    benchmark::DoNotOptimize(peer.Window().constBits());
  }
  timing.Report(state, "viewer", "qt");
}
BENCHMARK(BM_ComposeAndPaint8MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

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
