// Quitting (a termination signal, as at log-out) while one of the program's
// modal windows runs, on the real SDK with the virtual camera: the window
// ends first and the program closes without touching what it freed (the
// address-sanitizer build reports any use after free here).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <functional>

#include "AppTestSupport.h"
#include "app/FrameWnd.h"
#include "app/Scanner.h"
#include "support/TestEnv.h"

namespace scannertest {
namespace {

scanner::FrameWnd* RunningFrame() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* frame = dynamic_cast<scanner::FrameWnd*>(window)) return frame;
  return nullptr;
}

// Notes every modal window shown, by its object name or else its class.
struct ModalWatch : QObject {
  std::vector<std::string> shown;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(watched);
      if (widget->isWindow() && widget->isModal())
        shown.push_back(widget->objectName().isEmpty() ? widget->metaObject()->className()
                                                       : widget->objectName().toStdString());
    }
    return false;
  }
};

void Click(scanner::FrameWnd& frame, const char* name) { frame.Notify({"click", name, nullptr, 0, {}}); }

void OpenCamera(scanner::FrameWnd& frame) {
  for (const char* option : {"doc_setting", "customer_setting", "scene_setting"})
    if (frame.Ui().IsVisible(QString(option) + "_layout")) return frame.Ui().SetSelected(option, true, true);
}

struct ModalRoad {
  const char* name;
  const char* expectedWindow;  // the first modal window the click opens; empty: any
  bool alone;                  // no other window follows it (a cancelled print says nothing)
  std::function<void(scanner::FrameWnd&)> open;
};

TEST(QuitWhileModal, SignalEndsTheModalWindowFirstAndTheProgramClosesCleanly) {
#if defined(__SANITIZE_THREAD__)
  // The print dialog gathers file information on a thread of Qt's own, which
  // hands its results over inside the uninstrumented QtCore.
  GTEST_SKIP() << "Qt's dialog threads are invisible to ThreadSanitizer";
#endif
  ScopedVirtualDevices virtualDevices;
  const std::string picture = tqtest::TestDir() + "/quit_print.png";
  QImage page(64, 48, QImage::Format_RGB32);
  page.fill(Qt::darkGreen);
  ASSERT_TRUE(page.save(QString::fromStdString(picture)));

  const ModalRoad roads[] = {
      {"settings dialog", "TqScannerSetting", true, [](scanner::FrameWnd& frame) { Click(frame, "settingbtn"); }},
      {"print dialog", "QPrintDialog", true,
       [&picture](scanner::FrameWnd& frame) {
         frame.SdkCalls().AddThumbnailItem(frame.Strip(), std::filesystem::path(picture).wstring());
         frame.SdkCalls().SetThumbnailAllItemsState(frame.Strip(), true);
         Click(frame, "print");
       }},
      {"barcode busy window", "TqScannerReco", false, [](scanner::FrameWnd& frame) { Click(frame, "barcode"); }},
      {"camera format dialog", "", false, [](scanner::FrameWnd& frame) { Click(frame, "format"); }},
  };
  for (const ModalRoad& road : roads) {
    SCOPED_TRACE(road.name);
    ModalWatch watch;
    qApp->installEventFilter(&watch);
    bool ready = false;
    bool timedOut = false;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      scanner::FrameWnd* frame = RunningFrame();
      if (!frame) return;
      if (!frame->OpenedCamera()) OpenCamera(*frame);
      ready = frame->OpenedCamera() && frame->SdkCalls().GetImageOfViewer(frame->Viewer()) == TQ_OK;
      if (!ready && clock.elapsed() < 15000) return;
      poll.stop();
      if (!ready) return (void)frame->close();
      // The signal's byte waits in its pipe until the next event loop runs,
      // which is the modal window's.
      std::raise(SIGTERM);
      road.open(*frame);
    });
    poll.start(50);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
      timedOut = true;
      QCoreApplication::exit(0);
    });
    watchdog.start(40000);
    EXPECT_EQ(scanner::RunScanner(scanner::RealSdk()), 0);
    watchdog.stop();
    qApp->removeEventFilter(&watch);
    ASSERT_TRUE(ready) << "the virtual camera gave no picture";
    EXPECT_FALSE(timedOut) << "the quit did not end the program";
    EXPECT_EQ(RunningFrame(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_FALSE(watch.shown.empty()) << "no modal window opened";
    if (*road.expectedWindow) {
      EXPECT_EQ(watch.shown.front(), road.expectedWindow);
    }
    if (road.alone) {
      EXPECT_EQ(watch.shown.size(), 1u);
    }
  }
}

}  // namespace
}  // namespace scannertest
