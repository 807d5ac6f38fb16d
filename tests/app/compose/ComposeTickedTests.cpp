// The main window's composition of the strip's ticked pictures: what is
// taken, where the document goes, what reaches the strip, and the main
// window closing while the worker runs.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ComposeSdk.h"
#include "app/FrameWnd.h"
#include "app/MsgBox.h"
#include "app/capture/FileNaming.h"
#include "app/compose/ComposeTicked.h"
#include "support/TestEnv.h"

namespace scannertest {
namespace {

namespace fs = std::filesystem;

class ComposeTickedFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(scanner::RealSdk().InitSdk(), TQ_OK);
    frame = std::make_unique<scanner::FrameWnd>(sdk);
    frame->Options().SetSavePath(save.wstring());
    frame->Options().SetNameStyle(scanner::kNameByCounter);
    frame->Options().SetCaptureQuality(60);
    fs::create_directories(pictures);
  }
  void TearDown() override {
    frame.reset();
    EXPECT_EQ(sdk.ImagesAlive(), 0);
    scanner::RealSdk().DeinitSdk();
  }

  // A strip item; pictures are written unless the name starts with "bad".
  void Item(const std::string& name, bool ticked) {
    const fs::path path = pictures / name;
    if (name.rfind("bad", 0) == 0 || !scanner::IsImageFile(path.wstring())) std::ofstream(path) << "text";
    else WritePicture(path.wstring(), 200, 100);
    sdk.items.push_back({path.wstring(), 0, ticked ? 1 : 0});
  }
  std::vector<std::wstring> StripPaths() const {
    std::vector<std::wstring> paths;
    for (const auto& item : sdk.items) paths.push_back(item.path);
    return paths;
  }

  const fs::path save = fs::path(tqtest::TestDir()) / "save";
  const fs::path pictures = fs::path(tqtest::TestDir()) / "pictures";
  ComposeSdk sdk;
  std::unique_ptr<scanner::FrameWnd> frame;
};

// Answers the message box that opens next over `frame` with OK, once it
// is up (the composition window may come first); its text goes to `said`.
void AnswerMessageBox(scanner::FrameWnd& frame, QString& said) {
  auto* poll = new QTimer(&frame);
  QObject::connect(poll, &QTimer::timeout, [poll, &said] {
    if (auto* box = dynamic_cast<scanner::MsgBox*>(QApplication::activeModalWidget())) {
      said = box->Msg();
      box->Ui().Find<QAbstractButton>("okbtn")->click();
      poll->deleteLater();
      poll->stop();
    }
  });
  poll->start(20);
}

TEST_F(ComposeTickedFixture, TickedPicturesInStripOrderBecomeANewDocumentInTheStrip) {
  Item("a.jpg", true);
  Item("b.png", false);
  Item("notes.txt", true);
  Item("c.TIFF", true);
  Item("d.bmp", true);
  frame->Notify({"click", "export_pdf"});
  const fs::path pdf = save / "Image" / "000001.pdf";
  ASSERT_EQ(sdk.items.size(), 6u);
  EXPECT_EQ(sdk.items.back().path, pdf.wstring());
  EXPECT_EQ(DocumentPages(pdf.wstring()), 3);
  EXPECT_EQ(sdk.Qualities(), std::vector<int32_t>(3, 60));

  // The strip's "tiff" command: the next TIFF name, the same pages.
  scanner::ComposeTickedImages(*frame, L".tiff");
  const fs::path tiff = save / "Image" / "000001.tiff";
  EXPECT_EQ(sdk.items.back().path, tiff.wstring());
  EXPECT_EQ(DocumentPages(tiff.wstring()), 3);
}

TEST_F(ComposeTickedFixture, NothingSuitableTickedIsSaidAndNothingUndecodableIsListed) {
  Item("a.jpg", false);
  Item("notes.txt", true);
  QString said;
  AnswerMessageBox(*frame, said);
  scanner::ComposeTickedImages(*frame, L".pdf");
  EXPECT_EQ(said, QStringLiteral("你还未选中任何图片!"));
  EXPECT_FALSE(fs::exists(save / "Image"));

  // Ticked pictures that all fail to decode: no document, no name left
  // taken, and the user is told which files could not be read.
  Item("bad1.jpg", true);
  Item("bad2.png", true);
  said.clear();
  AnswerMessageBox(*frame, said);
  scanner::ComposeTickedImages(*frame, L".pdf");
  EXPECT_EQ(said, QStringLiteral("合成文档未能保存：勾选的图片都无法读取\n"
                                 "无法读取“bad1.jpg”、“bad2.png”：不是图片，或图片已损坏"));
  EXPECT_EQ(sdk.items.size(), 4u);
  EXPECT_TRUE(fs::is_empty(save / "Image"));
}

TEST_F(ComposeTickedFixture, MainWindowClosingWaitsForTheWorkerBeforeTearingDown) {
  for (const char* name : {"m1.jpg", "m2.jpg", "m3.jpg", "m4.jpg", "m5.jpg"}) Item(name, true);
  // The main window is asked to close (as on a termination signal) while
  // the third picture is being read.
  std::atomic<bool> closing{false};
  sdk.beforeLoad = [&](int32_t load) {
    if (load != 2) return;
    sdk.PostToUiThread([&] { frame->close(); });
    while (!closing) std::this_thread::yield();
  };
  struct SeeClose : QObject {
    std::atomic<bool>* closing;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Close) *closing = true;
      return false;
    }
  } seeClose;
  seeClose.closing = &closing;
  // Watches the main window ahead of the composition window.
  QTimer::singleShot(0, &seeClose, [&] { frame->installEventFilter(&seeClose); });
  scanner::ComposeTickedImages(*frame, L".pdf");
  // The close waits until the composition's caller has returned.
  ASSERT_TRUE(tqtest::PumpUntil([&] { return frame->Tools() == nullptr; }));

  const auto events = sdk.Events();
  const auto finished = std::find(events.begin(), events.end(), "DestroyImageWriter");
  const auto stripGone = std::find(events.begin(), events.end(), "DestroyThumbnail");
  ASSERT_NE(finished, events.end());
  ASSERT_NE(stripGone, events.end());
  EXPECT_LT(finished, stripGone);
  // The picture in hand was finished (the worker may see the cancel a
  // picture or two later): a whole document either way.
  const int32_t pages = DocumentPages((save / "Image" / "000001.pdf").wstring());
  EXPECT_GE(pages, 3);
  EXPECT_LE(pages, 5);
}

TEST_F(ComposeTickedFixture, ProgramQuittingUnderTheWindowStillListsTheDocumentWritten) {
  for (const char* name : {"q1.jpg", "q2.jpg", "q3.jpg", "q4.jpg"}) Item(name, true);
  // Every event loop is told to end while the second picture is read: the
  // window's modal loop returns before the worker has reported.
  sdk.beforeLoad = [&](int32_t load) {
    if (load == 1) sdk.RunOnUiThread([] { QCoreApplication::exit(0); });
  };
  // As in the program, the composition runs from the application's main
  // loop: the quit ends that loop too once the caller is back in it, and
  // the application takes the quit back as that loop returns (a quit with
  // no main loop would end every later modal window at once).
  QTimer::singleShot(0, qApp, [&] {
    scanner::ComposeTickedImages(*frame, L".pdf");
    QCoreApplication::exit(0);
  });
  QCoreApplication::exec();
  const fs::path pdf = save / "Image" / "000001.pdf";
  ASSERT_EQ(sdk.items.size(), 5u);
  EXPECT_EQ(sdk.items.back().path, pdf.wstring());
  const int32_t pages = DocumentPages(pdf.wstring());
  EXPECT_GE(pages, 2);
  EXPECT_LE(pages, 4);
  // The quit stays in force for every event loop started later (a modal
  // window would return at once) until the application's own loop has run:
  // run it once, so the tests after this one see windows that wait.
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

}  // namespace
}  // namespace scannertest
