// Composition of picture files into PDF and TIFF documents on the real SDK:
// the work with its writer failures, the window's progress, cancel and
// closing, and the strip's ticked pictures composed from the main window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QProgressBar>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../AppTestSupport.h"
#include "ComposeSdk.h"
#include "app/compose/Compose.h"
#include "app/compose/ComposeDocument.h"
#include "support/TestEnv.h"

namespace scannertest {
namespace {

namespace fs = std::filesystem;
using scanner::Compose;
using scanner::ComposeJob;

class ComposeFixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(scanner::RealSdk().InitSdk(), TQ_OK); }
  void TearDown() override {
    EXPECT_EQ(sdk.ImagesAlive(), 0);
    scanner::RealSdk().DeinitSdk();
  }

  // Pictures named by `names` in the test's folder; a name starting with
  // "bad" holds text under a picture's extension.
  std::vector<std::wstring> Files(const std::vector<std::string>& names) {
    std::vector<std::wstring> files;
    for (const std::string& name : names) {
      const fs::path path = fs::path(tqtest::TestDir()) / name;
      if (name.rfind("bad", 0) == 0) std::ofstream(path) << "not a picture";
      else WritePicture(path.wstring(), 320 + 16 * static_cast<int32_t>(files.size()), 240);
      files.push_back(path.wstring());
    }
    return files;
  }
  std::wstring Output(const std::string& name) { return (fs::path(tqtest::TestDir()) / name).wstring(); }

  ComposeSdk sdk;
};

QProgressBar& Bar(Compose& window) { return *window.Ui().Find<QProgressBar>("progress"); }

TEST_F(ComposeFixture, FourFilesBecomeFourPagesWhileTheBarFollowsTheFileJustHandled) {
  const std::vector<std::wstring> files = Files({"a.jpg", "b.png", "c.bmp", "d.tiff"});
  for (const std::string name : {"four.pdf", "four.tiff"}) {
    Compose window(nullptr, sdk);
    window.SetJob(Output(name), files, 80);
    std::vector<int> shown;
    QObject::connect(&Bar(window), &QProgressBar::valueChanged, [&](int value) { shown.push_back(value); });
    EXPECT_EQ(window.ShowModal(), 1) << name;
    EXPECT_EQ(DocumentPages(Output(name)), 4) << name;
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3})) << name;  // from 0, one step per file after the first
    EXPECT_EQ(Bar(window).maximum(), 4);
    EXPECT_EQ(Bar(window).value(), 3);
    EXPECT_EQ(Bar(window).text(), "75%");
    EXPECT_FALSE(window.WorkerRunning());
  }
  EXPECT_EQ(sdk.Qualities(), std::vector<int32_t>(8, 80));
}

TEST_F(ComposeFixture, FilesThatDoNotDecodeAreSkippedAndNoneDecodingGivesNoDocument) {
  struct Case {
    std::vector<std::string> names;
    int result;
    int32_t pages;
    const char* text;
  };
  const Case cases[] = {
      {{"one.jpg"}, 1, 1, "0%"},
      {{"bad1.jpg", "two.png", "bad2.png"}, 1, 1, "66%"},
      {{"first.jpg", "bad3.jpg", "last.png"}, 1, 2, "66%"},
      {{"bad4.jpg", "bad5.tif"}, 0, -1, "50%"},
  };
  int run = 0;
  for (const Case& c : cases) {
    const std::wstring output = Output("doc" + std::to_string(run++) + ".pdf");
    Compose window(nullptr, sdk);
    window.SetJob(output, Files(c.names), 0);
    EXPECT_EQ(window.ShowModal(), c.result) << c.names.front();
    EXPECT_EQ(DocumentPages(output), c.pages) << c.names.front();
    EXPECT_EQ(Bar(window).text(), c.text) << c.names.front();
  }
}

TEST_F(ComposeFixture, WriterFailuresNeverReportSuccessAndKeepWhatWentIn) {
  struct Case {
    const char* what;
    int32_t refusedAppend;
    TqResult appendCode;
    int32_t failedCreates;
    int32_t failedFinishes;
    int result;
    int32_t pages;   // of the document left, -1 none
    int32_t loads;   // pictures decoded in all
    std::vector<size_t> leftOut;  // files the report says did not go in
    TqResult failure;             // the writer's failure the report tells
  };
  // Five pictures; appends are numbered from the second page.
  const Case cases[] = {
      {"page 4 cannot be written: the 3 before are written again", 2, TQ_E_IO, 0, 0, 1, 3, 4 + 3, {3, 4}, TQ_E_IO},
      {"page 2 refused, the document usable: the rest go on", 0, TQ_E_BAD_ARGUMENT, 0, 0, 1, 4, 5, {1}, TQ_OK},
      {"the document cannot be completed once: written again", -1, TQ_OK, 0, 1, 1, 5, 5 + 5, {}, TQ_E_IO},
      {"the document cannot be completed at all", -1, TQ_OK, 0, 2, 0, -1, 5 + 5, {}, TQ_E_IO},
      {"no writer for the first picture: the next one starts it", -1, TQ_OK, 1, 0, 1, 4, 5, {0}, TQ_E_IO},
      {"no writer at all", -1, TQ_OK, 5, 0, 0, -1, 5, {0, 1, 2, 3, 4}, TQ_E_IO},
  };
  const std::vector<std::wstring> files = Files({"p1.jpg", "p2.jpg", "p3.png", "p4.bmp", "p5.jpg"});
  int run = 0;
  for (const Case& c : cases) {
    ComposeSdk failing;
    failing.refusedAppend = c.refusedAppend;
    failing.appendCode = c.appendCode;
    failing.failedCreates = c.failedCreates;
    failing.failedFinishes = c.failedFinishes;
    const ComposeJob job{Output("fail" + std::to_string(run++) + ".pdf"), files, 75};
    std::atomic<bool> cancel{false};
    std::vector<int32_t> handled;
    scanner::ComposeReport report;
    EXPECT_EQ(
        scanner::ComposeDocument(failing, job, cancel, [&](int32_t index) { handled.push_back(index); }, &report),
        c.result)
        << c.what;
    std::vector<std::wstring> leftOut;
    for (const auto& out : report.leftOut) leftOut.push_back(out.file);
    std::vector<std::wstring> expected;
    for (const size_t index : c.leftOut) expected.push_back(files[index]);
    EXPECT_EQ(leftOut, expected) << c.what;
    EXPECT_EQ(report.result, c.failure) << c.what;
    EXPECT_EQ(DocumentPages(job.output), c.pages) << c.what;
    const auto events = failing.Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "LoadImage"), c.loads) << c.what;
    EXPECT_EQ(failing.ImagesAlive(), 0) << c.what;
  }
}

TEST_F(ComposeFixture, CancelAfterSomePagesKeepsAValidShorterDocument) {
  const std::vector<std::wstring> files = Files({"c1.jpg", "c2.png", "c3.jpg", "c4.bmp", "c5.jpg", "c6.png"});
  for (const std::string name : {"cancelled.pdf", "cancelled.tiff"}) {
    ComposeSdk slow;
    Compose window(nullptr, slow);
    // "取消" is pressed while the third picture is about to be read.
    slow.beforeLoad = [&](int32_t load) {
      if (load != 2) return;
      slow.RunOnUiThread([&] { window.Ui().Find<QAbstractButton>("cancelbtn")->click(); });
    };
    window.SetJob(Output(name), files, 0);
    EXPECT_EQ(window.ShowModal(), 1) << name;
    EXPECT_EQ(DocumentPages(Output(name)), 3) << name;  // the file in hand is finished
    EXPECT_EQ(Bar(window).value(), 2);
    EXPECT_EQ(Bar(window).text(), "33%");
  }
}

TEST_F(ComposeFixture, CancelBeforeAnyPageLeavesNoDocumentAndEscapeCancelsToo) {
  const std::vector<std::wstring> files = Files({"e1.jpg", "e2.jpg"});
  ComposeSdk slow;
  Compose window(nullptr, slow);
  slow.beforeLoad = [&](int32_t load) {
    if (load == 0) slow.RunOnUiThread([&] { window.reject(); });
  };
  // The first file in hand is still finished, and makes a one-page document.
  window.SetJob(Output("escaped.pdf"), files, 0);
  EXPECT_EQ(window.ShowModal(), 1);
  EXPECT_EQ(DocumentPages(Output("escaped.pdf")), 1);

  ComposeSdk slower;
  Compose none(nullptr, slower);
  none.SetJob(Output("none.pdf"), Files({"bad6.jpg", "e3.jpg"}), 0);
  slower.beforeLoad = [&](int32_t load) {
    if (load == 0) slower.RunOnUiThread([&] { none.reject(); });
  };
  EXPECT_EQ(none.ShowModal(), 0);
  EXPECT_FALSE(fs::exists(fs::path(Output("none.pdf"))));
}

TEST_F(ComposeFixture, DestroyingTheWindowWhileTheWorkerRunsWaitsForIt) {
  const std::vector<std::wstring> files = Files({"d1.jpg", "d2.jpg", "d3.jpg"});
  std::atomic<bool> reached{false};
  std::atomic<bool> destroying{false};
  sdk.beforeLoad = [&](int32_t load) {
    if (load != 1) return;
    reached = true;
    while (!destroying) std::this_thread::yield();
  };
  {
    QWidget owner;
    auto window = std::make_unique<Compose>(&owner, sdk);
    window->SetJob(Output("destroyed.pdf"), files, 0);
    window->show();  // starts the worker without a modal loop
    ASSERT_TRUE(tqtest::PumpUntil([&] { return reached.load(); }));
    destroying = true;
    window.reset();
  }
  // The picture in hand was finished (the worker may even have seen the
  // cancel only after the third): a whole document either way.
  const int32_t pages = DocumentPages(Output("destroyed.pdf"));
  EXPECT_GE(pages, 2);
  EXPECT_LE(pages, 3);
}

TEST_F(ComposeFixture, WindowConventionsAndPicture) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "widget painting by Qt's worker threads is invisible to ThreadSanitizer";
#endif
  const std::vector<std::wstring> files = Files({"w1.jpg", "w2.jpg", "w3.jpg", "w4.jpg"});
  std::atomic<bool> pictured{false};
  Compose window(nullptr, sdk);
  // Held while the third picture is read, with the second one shown.
  sdk.beforeLoad = [&](int32_t load) {
    if (load != 2) return;
    bool shown = false;  // the report of the second picture has reached the window
    while (!shown) sdk.RunOnUiThread([&] { shown = Bar(window).text() == "25%"; });
    sdk.RunOnUiThread([&] {
      QWidget* title = window.Ui().Find("title");
      EXPECT_EQ(window.Ui().HitTestAt(title->mapTo(&window, QPoint(2, 2))), scanner::kHitCaption);
      QWidget* close = window.Ui().Find("closebtn");
      EXPECT_EQ(window.Ui().HitTestAt(close->mapTo(&window, close->rect().center())), scanner::kHitClient);
      SaveScreenshot(window, "compose");
      pictured = true;
    });
  };
  window.SetJob(Output("pictured.pdf"), files, 0);
  EXPECT_EQ(window.ShowModal(), 1);
  EXPECT_TRUE(pictured);
  EXPECT_EQ(window.objectName(), "TqScannerCompose");
  EXPECT_EQ(window.size(), QSize(400, 250));
}

}  // namespace
}  // namespace scannertest
