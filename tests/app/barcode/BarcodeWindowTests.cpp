// The barcode windows: the busy window reading a synthetic page with the
// SDK's real barcode engine, its sweeping bar, the result window, and the
// main window's barcode capture through both.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QTextEdit>
#include <QTimer>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "../AppTestSupport.h"
#include "../RecordingSdk.h"
#include "BarcodePictures.h"
#include "ZintPictures.h"
#include "app/FrameWnd.h"
#include "app/barcode/Barcode.h"
#include "app/barcode/Reco.h"
#include "support/TestEnv.h"

namespace scannertest {
namespace {

using scanner::Barcode;
using scanner::Reco;

// A page with three codes in different places.
TqImage ThreeCodePage() {
  TqImage page = recotest::WhiteImage(1600, 1200, TQ_IMAGE_COLOR);
  recotest::DrawBarcode(page, recotest::Symbology::kQrCode, L"https://example.com/档案/0042", 100, 100, 360, 360);
  recotest::DrawBarcode(page, recotest::Symbology::kCode128, L"TQ-128-0001", 800, 200, 600, 140);
  recotest::DrawBarcode(page, recotest::Symbology::kCode128, L"ABC123", 500, 800, 500, 140);
  return page;
}

// The engine's own answer for the page, in its order, each text ended by
// "\r\n".
QString EngineTexts(TqBarcodeMgr manager, TqImage page) {
  TqBarcodeInfo info = nullptr;
  if (TqCreateBarcodeInfo(manager, page, &info) != TQ_OK) return {};
  int32_t count = 0;
  TqGetBarcodeCount(info, &count);
  QString texts;
  for (int32_t index = 0; index < count; ++index) {
    const wchar_t* text = nullptr;
    if (TqGetBarcodeText(info, static_cast<uint32_t>(index), &text) == TQ_OK) texts += QString::fromWCharArray(text) + "\r\n";
  }
  TqDestroyBarcodeInfo(info);
  return texts;
}

class RealBarcodeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TqInitSdk(), TQ_OK);
    if (TqCreateBarcodeMgr(nullptr, &manager) != TQ_OK) GTEST_SKIP() << "no barcode engine beside the SDK";
    page = ThreeCodePage();
  }
  void TearDown() override {
    if (page) TqDestroyImage(page);
    if (manager) TqDestroyBarcodeMgr(manager);
    TqDeinitSdk();
  }
  TqBarcodeMgr manager = nullptr;
  TqImage page = nullptr;
};

TEST_F(RealBarcodeFixture, ThreeCodesGiveThreeLinesInTheEnginesOrder) {
  const QString expected = EngineTexts(manager, page);
  ASSERT_EQ(expected.count("\r\n"), 3);
  EXPECT_TRUE(expected.contains(QStringLiteral("https://example.com/档案/0042\r\n")));

  Reco reco(nullptr, scanner::RealSdk());
  reco.SetJob(manager, page);
  EXPECT_EQ(reco.ShowModal(), 0);
  EXPECT_EQ(reco.GetResult(), expected);
  EXPECT_TRUE(reco.GetError().isEmpty());

  // A picture without codes: nothing, and the error the user is shown.
  TqImage blank = recotest::WhiteImage(400, 300, TQ_IMAGE_COLOR);
  Reco none(nullptr, scanner::RealSdk());
  none.SetJob(manager, blank);
  none.ShowModal();
  EXPECT_TRUE(none.GetResult().isEmpty());
  EXPECT_EQ(none.GetError(), QStringLiteral("识别条码失败!"));
  TqDestroyImage(blank);
}

// Finds the modal window of class T once it is open, hands it to `answer`.
// The search ends with `owner` if the window never opens.
template <class T>
void WhenOpen(QObject& owner, std::function<void(T&)> answer) {
  auto* poll = new QTimer(&owner);
  QObject::connect(poll, &QTimer::timeout, [poll, answer] {
    if (auto* window = dynamic_cast<T*>(QApplication::activeModalWidget())) {
      poll->stop();
      poll->deleteLater();
      answer(*window);
    }
  });
  poll->start(10);
}

#if defined(__SANITIZE_THREAD__)
// Qt's raster engine splits a large fill (the result window's scroll bar is
// one) over Qt's global thread pool. The distribution's Qt is not
// instrumented: the pool hands its tasks, their memory and its own lists of
// threads over under locks ThreadSanitizer cannot see, which then shows as
// races in a dozen shapes whose frames are mostly unnamed Qt code, so no
// suppression short of all of QtCore and QtGui covers them. What is checked
// here (the busy window's worker and the texts in the result window) needs
// no painting: while this lives, every window shown stays unpainted.
class UnpaintedWindows : public QObject {
 public:
  UnpaintedWindows() { qApp->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && window && window->isWindow()) window->setUpdatesEnabled(false);
    return false;
  }
};
#endif

TEST(BarcodeCapture, CurrentPictureIsReadInTheBusyWindowAndShownInTheResultWindow) {
#if defined(__SANITIZE_THREAD__)
  UnpaintedWindows unpainted;
#endif
  ASSERT_EQ(scanner::RealSdk().InitSdk(), TQ_OK);
  {
    scanner::FrameWnd frame(scanner::RealSdk());
    if (!frame.BarcodeMgr()) {
      frame.close();
      scanner::RealSdk().DeinitSdk();
      GTEST_SKIP() << "no barcode engine beside the SDK";
    }
    frame.Options().SetCaptureBarcodeResultType(0);
    TqImage page = ThreeCodePage();
    ASSERT_EQ(scanner::RealSdk().WriteImageToViewer(frame.Viewer(), page), TQ_OK);
    const QString expected = EngineTexts(static_cast<TqBarcodeMgr>(frame.BarcodeMgr()), page);
    TqDestroyImage(page);

    bool busyShown = false;
    WhenOpen<Reco>(frame, [&](Reco&) { busyShown = true; });
    QString shown;
    WhenOpen<Barcode>(frame, [&](Barcode& window) {
      shown = window.Ui().Find<QTextEdit>("result")->toPlainText();
      window.Ui().Find<QAbstractButton>("closebtn")->click();
    });
    frame.Notify({"click", "barcode"});
    EXPECT_TRUE(busyShown);
    const QStringList lines = shown.split('\n');
    ASSERT_EQ(lines.size(), 4) << shown.toStdString();  // three texts, each ended by a line break
    EXPECT_EQ(shown, QString(expected).replace("\r\n", "\n"));
    frame.close();
  }
  scanner::RealSdk().DeinitSdk();
}

// A page as a user meets it: a Code 128 and a QR code drawn by zint, large
// enough for the decoder to see the Code 128 in several layers of its scale
// pyramid (which once ended the program).
TEST(BarcodeCapture, ZintCodesAreListedAndTheProgramGoesOn) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "widget painting by Qt's worker threads is invisible to ThreadSanitizer";
#endif
  ASSERT_EQ(scanner::RealSdk().InitSdk(), TQ_OK);
  {
    scanner::FrameWnd frame(scanner::RealSdk());
    if (!frame.BarcodeMgr()) {
      frame.close();
      scanner::RealSdk().DeinitSdk();
      GTEST_SKIP() << "no barcode engine beside the SDK";
    }
    frame.Options().SetCaptureBarcodeResultType(0);
    frame.show();
    const recotest::ZintSymbology& code128 = recotest::ZintSymbologies()[0];
    const recotest::ZintSymbology& qr = recotest::ZintSymbologies()[3];
    const recotest::GreyPicture& bars = recotest::ZintSymbol(code128, 3);
    const recotest::GreyPicture& square = recotest::ZintSymbol(qr, 4);
    ASSERT_FALSE(bars.pixels.empty() || square.pixels.empty()) << "zint did not draw";
    // In colour, as the camera's pictures are.
    TqImage grey = recotest::GreyPage(1600, 1000, {{&bars, 100, 100}, {&square, 1150, 150}});
    TqImage page = nullptr;
    ASSERT_EQ(TqCreateImage(1600, 1000, TQ_IMAGE_COLOR, &page), TQ_OK);
    ASSERT_EQ(TqCopyImage(grey, page), TQ_OK);
    TqDestroyImage(grey);
    ASSERT_EQ(scanner::RealSdk().WriteImageToViewer(frame.Viewer(), page), TQ_OK);
    TqDestroyImage(page);

    QString shown;
    WhenOpen<Barcode>(frame, [&](Barcode& window) {
      shown = window.Ui().Find<QTextEdit>("result")->toPlainText();
      window.Ui().Find<QAbstractButton>("closebtn")->click();
    });
    frame.Notify({"click", "barcode"});
    QStringList lines = shown.split('\n', Qt::SkipEmptyParts);
    lines.sort();
    QStringList expected{QString::fromStdWString(code128.text), QString::fromStdWString(qr.text)};
    expected.sort();
    EXPECT_EQ(lines, expected) << shown.toStdString();
    EXPECT_TRUE(frame.isVisible());
    frame.close();
  }
  scanner::RealSdk().DeinitSdk();
}

// A reader that keeps reading until it is let go.
struct SlowReader : RecordingSdk {
  std::mutex lock;
  std::condition_variable changed;
  bool letGo = false;
  std::vector<std::wstring> texts;

  TqResult ReadBarcodes(Handle, TqImage, std::vector<std::wstring>* found) override {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait_for(hold, std::chrono::seconds(20), [this] { return letGo; });
    *found = texts;
    return texts.empty() ? TQ_E_NOT_FOUND : TQ_OK;
  }
  void LetGo() {
    const std::lock_guard<std::mutex> hold(lock);
    letGo = true;
    changed.notify_all();
  }
};

TEST(RecoWindow, BarSweepsWhileReadingAndTheUserCannotCloseIt) {
  SlowReader sdk;
  Reco reco(nullptr, sdk);
  std::vector<int> seen;
  auto* bar = reco.Ui().Find<QProgressBar>("progress");
  QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
    seen.push_back(value);
    if (seen.size() == 3) {
      // Neither Escape nor the window system's close ends it.
      reco.reject();
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(&reco, &escape);
      reco.close();
      EXPECT_TRUE(reco.isVisible());
    }
    if (seen.size() == 14) sdk.LetGo();  // a whole sweep and more
  });
  EXPECT_EQ(reco.ShowModal(), 0);
  ASSERT_GE(seen.size(), 14u);
  for (size_t i = 0; i < 14; ++i) EXPECT_EQ(seen[i], static_cast<int>((i + 1) % 11) * 10) << i;
  EXPECT_TRUE(reco.GetResult().isEmpty());
  EXPECT_EQ(reco.GetError(), QStringLiteral("识别条码失败!"));
}

// The program quitting while the busy window reads: every event loop is
// told to end, the window's among them, before the reader has finished.
TEST(RecoWindow, ProgramQuittingWhileReadingStillGivesTheWholeTexts) {
  struct LateReader : SlowReader {
    TqResult ReadBarcodes(Handle h, TqImage image, std::vector<std::wstring>* found) override {
      const TqResult result = SlowReader::ReadBarcodes(h, image, found);
      // Still busy a while after the quit, as a large page keeps it.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      return result;
    }
  } sdk;
  sdk.texts = {L"第一", L"2"};
  scanner::FrameWnd frame(sdk);
  WhenOpen<Reco>(frame, [&](Reco&) {
    QCoreApplication::exit(0);
    sdk.LetGo();
  });
  QString result;
  QString error;
  // From the application's main loop, as in the program; the quit ends it
  // once the capture has returned to it.
  QTimer::singleShot(0, &frame, [&] {
    scanner::ReadBarcodesInBusyWindow(frame, reinterpret_cast<TqImage>(0x1009), &result, &error);
    QCoreApplication::exit(0);
  });
  QCoreApplication::exec();
  EXPECT_EQ(result, QStringLiteral("第一\r\n2\r\n"));
  EXPECT_TRUE(error.isEmpty());
  frame.close();
}

TEST(BarcodeWindows, ConventionsAndPictures) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "widget painting by Qt's worker threads is invisible to ThreadSanitizer";
#endif
  Barcode result(nullptr);
  result.SetResult(QStringLiteral("https://example.com/档案/0042\r\nTQ-128-0001\r\nABC123\r\n"));
  EXPECT_EQ(result.objectName(), "TqScannerBarcode");
  EXPECT_EQ(result.size(), QSize(600, 400));
  QTimer::singleShot(0, &result, [&] {
    auto* box = result.Ui().Find<QTextEdit>("result");
    EXPECT_TRUE(box->isReadOnly());
    EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QWidget* title = result.Ui().Find("title");
    EXPECT_EQ(result.Ui().HitTestAt(title->mapTo(&result, QPoint(2, 2))), scanner::kHitCaption);
    QWidget* close = result.Ui().Find("closebtn");
    EXPECT_EQ(result.Ui().HitTestAt(close->mapTo(&result, close->rect().center())), scanner::kHitClient);
    SaveScreenshot(result, "barcode_result");
    result.Ui().Find<QAbstractButton>("closebtn")->click();
  });
  EXPECT_EQ(result.ShowModal(), 0);

  SlowReader sdk;
  sdk.texts = {L"ABC123"};
  Reco reco(nullptr, sdk);
  EXPECT_EQ(reco.objectName(), "TqScannerReco");
  EXPECT_EQ(reco.size(), QSize(320, 62));
  auto* bar = reco.Ui().Find<QProgressBar>("progress");
  QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
    if (value != 40) return;
    // No caption band: nothing drags it.
    for (const QPoint point : {QPoint(2, 2), QPoint(160, 10), QPoint(160, 31), bar->geometry().center()})
      EXPECT_EQ(reco.Ui().HitTestAt(point), scanner::kHitClient);
    SaveScreenshot(reco, "barcode_busy");
    sdk.LetGo();
  });
  reco.ShowModal();
  EXPECT_EQ(reco.GetResult(), "ABC123\r\n");
}

}  // namespace
}  // namespace scannertest
