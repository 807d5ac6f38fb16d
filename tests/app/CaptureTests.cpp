// The road from the live picture to files: names by counter and by time,
// names made from barcode text, capture, automatic and timed capture,
// barcode capture and the choice of what to print, against the recording
// SDK.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include <sys/stat.h>

#include "RecordingSdk.h"
#include "app/FrameTools.h"
#include "app/FrameWnd.h"
#include "app/capture/FileNaming.h"
#include "app/capture/Printing.h"
#include "platform/Text.h"
#include "support/FileSizeLimit.h"
#include "support/SmallDisk.h"
#include "support/TestEnv.h"

namespace scannertest {
namespace {

namespace fs = std::filesystem;
using scanner::FrameWnd;

// Now returns whatever `now` holds, so time names are fixed. Tests move time by setting fields of
// `now`. The default reads 20240102030405006: four digits of year, two each for month through
// second, then three for the millisecond.
struct FixedClock : scanner::Clock {
  scanner::LocalTime now{2024, 1, 2, 3, 4, 5, 6};
  scanner::LocalTime Now() const override { return now; }
};

// Makes the named folder under the test's folder, parents included, and returns it as a wide path
// because the naming functions take std::wstring.
std::wstring Folder(const std::string& name) {
  const fs::path folder = fs::path(tqtest::TestDir()) / name;
  fs::create_directories(folder);
  return folder.wstring();
}

// Names are sorted so comparisons do not depend on directory order. A missing folder gives an
// empty list instead of an iterator error.
std::vector<std::string> FileNames(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::is_directory(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Creates or overwrites the file. The default "old" lets a test check later that a capture did not
// replace it.
void Touch(const fs::path& path, const std::string& content = "old") {
  std::ofstream(path, std::ios::binary) << content;
}

// Returns the whole file as bytes. A missing file gives an empty string, because the unopened
// stream yields no characters.
std::string Content(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(FileNaming, CounterNamesTakeTheFirstFreeNumberAndNeverReuseOne) {
  const std::wstring folder = Folder("counter");
  // Numbers 1 and 2 are taken, so the first name asked for is 000003.jpg.
  Touch(fs::path(folder) / "000001.jpg");
  Touch(fs::path(folder) / "000002.jpg");
  const FixedClock clock;
  EXPECT_EQ(fs::path(scanner::MakeFileName(folder, L"", L".jpg", scanner::kNameByCounter, clock)).filename(),
            "000003.jpg");
  // The name is taken at once: asking again gives the next number.
  EXPECT_EQ(fs::path(scanner::MakeFileName(folder, L"", L".jpg", scanner::kNameByCounter, clock)).filename(),
            "000004.jpg");
  // Another extension counts on its own.
  EXPECT_EQ(fs::path(scanner::MakeFileName(folder, L"", L".png", scanner::kNameByCounter, clock)).filename(),
            "000001.png");
}

TEST(FileNaming, TimeNamesHaveSeventeenDigitsAndTheSameMillisecondNeverReplacesAFile) {
  const std::wstring folder = Folder("time");
  FixedClock clock;
  clock.now = {2024, 1, 2, 3, 4, 5, 6};
  const std::wstring first = scanner::MakeFileName(folder, L"", L".jpg", scanner::kNameByTime, clock);
  EXPECT_EQ(fs::path(first).filename(), "20240102030405006.jpg");
  // Content is written into the first name so the test can check below that the second name did
  // not replace it.
  Touch(first, "first capture");
  const std::wstring second = scanner::MakeFileName(folder, L"", L".jpg", scanner::kNameByTime, clock);
  EXPECT_EQ(fs::path(second).filename(), "20240102030405006_1.jpg");
  EXPECT_EQ(Content(first), "first capture");
  EXPECT_EQ(fs::path(scanner::MakeFileName(folder, L"", L".jpg", scanner::kNameByTime, clock)).filename(),
            "20240102030405006_2.jpg");
}

TEST(FileNaming, AReservedNameIsMadeAsAnyNewFileUnderTheUmask) {
  const FixedClock clock;
  for (const mode_t mask : {mode_t{000}, mode_t{022}, mode_t{077}}) {
    const std::wstring folder = Folder("umask" + std::to_string(mask));
    // umask is process-wide, so it is restored right after the single naming call.
    const mode_t old = ::umask(mask);
    const std::wstring name = scanner::MakeFileName(folder, L"", L".jpg", scanner::kNameByCounter, clock);
    ::umask(old);
    ASSERT_FALSE(name.empty());
    // The reserved file's mode is 0666 with the mask's bits removed: 022 gives 0644, 077 gives
    // 0600, and 000 leaves 0666.
    EXPECT_EQ(fs::status(name).permissions(), static_cast<fs::perms>(0666 & ~mask)) << "umask " << std::oct << mask;
  }
}

TEST(FileNaming, NoNameWhereNoFileCanBeMade) {
  const FixedClock clock;
  // The parent folder does not exist, so no file can be reserved and both naming styles give an
  // empty name.
  const std::wstring missing = Folder("x") + L"/not/there";
  EXPECT_TRUE(scanner::MakeFileName(missing, L"", L".jpg", scanner::kNameByCounter, clock).empty());
  EXPECT_TRUE(scanner::MakeFileName(missing, L"", L".jpg", scanner::kNameByTime, clock).empty());
}

TEST(FileNaming, BarcodeTextBecomesANameInsideTheFolder) {
  // 300 copies of a character that takes three bytes in UTF-8 make 900 bytes, so the name must be
  // cut to 200 bytes or fewer.
  const std::wstring longText(300, L'码');
  // Per the table, only the first line is kept, spaces around it are trimmed, and slashes,
  // backslashes, tabs and the dots that open the name become underscores. For example,
  // "../../etc/passwd" keeps its inner ".." and gives "___.._etc_passwd".
  const struct {
    std::wstring text;
    std::wstring name;
  } cases[] = {
      {L"ABC123\r\nXYZ\r\n", L"ABC123"},
      {L"../x\r\n", L"___x"},
      {L"../../etc/passwd", L"___.._etc_passwd"},
      {L"/etc/passwd", L"_etc_passwd"},
      {L"a\\b", L"a_b"},
      {L"..", L"__"},
      {L".hidden", L"_hidden"},
      {L"tab\there", L"tab_here"},
      {L"  spaced  ", L"spaced"},
      {L"   ", L""},
      {L"\r\nsecond line", L""},
      {L"发票 No.7", L"发票 No.7"},
  };
  // On failure the text's length is printed to identify the case.
  for (const auto& c : cases) EXPECT_EQ(scanner::SafeFileName(c.text), c.name) << c.text.size();
  const std::wstring cut = scanner::SafeFileName(longText);
  EXPECT_FALSE(cut.empty());
  EXPECT_LE(platform::WideToUtf8(cut).size(), 200u);
}

TEST(FileNaming, ExtensionsAndPictureFiles) {
  // Format codes 0 to 4 map to their own extensions; 5 and -1 fall back to .jpg.
  const std::pair<int32_t, std::wstring> extensions[] = {
      {0, L".jpg"}, {1, L".bmp"}, {2, L".png"}, {3, L".tiff"}, {4, L".pdf"}, {5, L".jpg"}, {-1, L".jpg"}};
  for (const auto& [format, extension] : extensions) EXPECT_EQ(scanner::CaptureExtension(format), extension);
  for (const wchar_t* picture : {L"a.bmp", L"a.DIB", L"a.rle", L"a.Jpg", L"a.jpe", L"a.JPEG", L"a.png", L"a.tif",
                                 L"a.tiff", L"a.gif"})
    EXPECT_TRUE(scanner::IsImageFile(picture)) << platform::WideToUtf8(picture);
  // A bare "jpg" with no dot, a further extension after .jpg, and an empty name are not picture
  // files.
  for (const wchar_t* other : {L"a.pdf", L"a.txt", L"a.mp4", L"jpg", L"a.jpg.txt", L""})
    EXPECT_FALSE(scanner::IsImageFile(other)) << platform::WideToUtf8(other);
}

// A main window on the recording SDK saving under its own folder, with a
// fixed clock and what it would tell the user kept.
struct CaptureFixture : ::testing::Test {
  // The capturer's clock, message sink, printer and barcode result view are replaced, so each test
  // reads what would have been told, printed or shown.
  CaptureFixture() : frame(sdk) {
    frame.Options().SetSavePath(Folder("save"));
    capturer().SetClock(clock);
    capturer().SetMessageSink([this](const QString& text) { messages.push_back(text); });
    // The printer records the path and returns printError and printOutcome, which a test sets
    // before clicking print.
    capturer().SetPrinter([this](const std::wstring& path, scanner::PrintFailure* failure) {
      printed.push_back(path);
      failure->error = printError;
      return printOutcome;
    });
    capturer().SetBarcodeResultView([this](const QString& text) { shown.push_back(text); });
    // Cleared last, so calls made while the window was built are not counted by tests that read
    // sdk.calls.
    sdk.calls.clear();
  }
  // Closing happens in the body, before any member is destroyed.
  ~CaptureFixture() override { frame.close(); }
  scanner::Capturer& capturer() { return frame.Tools()->Capture(); }
  // Captured pictures land in the Image subfolder of the save path set in the constructor.
  fs::path ImageFolder() const { return fs::path(tqtest::TestDir()) / "save" / "Image"; }
  // Sends the window the notification a button press would, addressed by the control's name.
  void Click(const char* name) { frame.Notify({"click", name}); }

  RecordingSdk sdk;
  FrameWnd frame;
  FixedClock clock;
  std::vector<QString> messages;
  std::vector<std::wstring> printed;
  scanner::PrintOutcome printOutcome = scanner::PrintOutcome::kPrinted;
  int printError = 0;
  std::vector<QString> shown;
};

TEST_F(CaptureFixture, OneFilePerDocumentContinuesTheCounterAndReachesTheStrip) {
  // Name style 1 names by counter, as the expected 000003 to 000005 show.
  frame.Options().SetNameStyle(1);
  frame.Options().SetXDpi(300);
  frame.Options().SetYDpi(200);
  fs::create_directories(ImageFolder());
  Touch(ImageFolder() / "000001.jpg");
  Touch(ImageFolder() / "000002.jpg");
  // One capture yields three documents. Each is saved as its own file after the two existing ones,
  // each image handle is destroyed, and each file reaches the strip.
  sdk.captureCount = 3;
  Click("capture");
  EXPECT_EQ(FileNames(ImageFolder()),
            (std::vector<std::string>{"000001.jpg", "000002.jpg", "000003.jpg", "000004.jpg", "000005.jpg"}));
  ASSERT_EQ(sdk.items.size(), 3u);
  EXPECT_EQ(fs::path(sdk.items[2].path).filename(), "000005.jpg");
  // Every saved picture carries the options' DPI: 300 across and 200 down.
  EXPECT_EQ(sdk.dpis, (std::vector<std::pair<int32_t, int32_t>>(3, {300, 200})));
  EXPECT_EQ(sdk.Only({"DestroyImage"}).size(), 3u);
  EXPECT_EQ(Content(ImageFolder() / "000001.jpg"), "old");
  EXPECT_TRUE(messages.empty());
}

TEST_F(CaptureFixture, FormatFlashAndSoundFollowTheOptions) {
  // The capture flags are the vision option as 1 plus the voice option as 2; vision 1 with voice 0
  // gives 1. The format code picks the extension. All four cases share one time stem without a _1
  // suffix because each has a different extension.
  const struct {
    int32_t vision, voice, format;
    int32_t flags;
    const char* name;
  } cases[] = {
      {1, 1, 0, 3, "20240102030405006.jpg"},
      {0, 1, 4, 2, "20240102030405006.pdf"},
      {1, 0, 2, 1, "20240102030405006.png"},
      {0, 0, 3, 0, "20240102030405006.tiff"},
  };
  for (const auto& c : cases) {
    frame.Options().SetCaptureVision(c.vision);
    frame.Options().SetCaptureVoice(c.voice);
    frame.Options().SetCaptureFormat(c.format);
    sdk.captureFlags.clear();
    capturer().Capture(true);
    EXPECT_EQ(sdk.captureFlags, std::vector<int32_t>{c.flags});
    EXPECT_EQ(fs::path(sdk.items.back().path).filename(), c.name);
  }
}

TEST_F(CaptureFixture, EmptyViewerIsReportedOnlyWhenMessagesAreOn) {
  sdk.captureCount = 0;
  // Capture's argument decides whether failures reach the message sink: false stays silent and
  // true reports the empty viewer.
  capturer().Capture(false);
  EXPECT_TRUE(messages.empty());
  capturer().Capture(true);
  EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("你还未打开摄像头!")});
  EXPECT_TRUE(FileNames(ImageFolder()).empty());
}

TEST_F(CaptureFixture, FailedSaveLeavesNoFileAndNothingInTheStripAndIsToldOnce) {
  frame.Options().SetNameStyle(1);
  // Both pages fail to save. One message lists both page numbers with the recording SDK's code, no
  // file is left behind, and both handles are still destroyed.
  sdk.saveFails = true;
  sdk.captureCount = 2;
  capturer().Capture(true);
  EXPECT_TRUE(FileNames(ImageFolder()).empty());
  EXPECT_TRUE(sdk.items.empty());
  EXPECT_EQ(sdk.Only({"DestroyImage"}).size(), 2u);
  // No system error behind the failure: the SDK's code is the reason.
  EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("第1、2页图片未能保存：错误码15")});
}

TEST_F(CaptureFixture, AutomaticCaptureSavesSilentlyWhenThePictureComesToRest) {
  Click("auto_capture");
  // Starting automatic capture first disables and then re-enables move tracking on the viewer, in
  // that order.
  EXPECT_EQ(sdk.Only({"DisableViewerMoveTrack", "EnableViewerMoveTrack"}),
            (std::vector<std::string>{"DisableViewerMoveTrack", "EnableViewerMoveTrack"}));
  EXPECT_FALSE(frame.Ui().IsVisible("auto_capture"));
  EXPECT_TRUE(frame.Ui().IsVisible("stop_auto_capture"));
  ASSERT_NE(sdk.viewerEvents, nullptr);
  sdk.captureCount = 0;
  sdk.viewerEvents->ViewerMoveTrack(frame.Viewer());  // nothing under the camera: silent
  sdk.captureCount = 1;
  // One document under a resting picture saves one time-named file and tells nothing.
  sdk.viewerEvents->ViewerMoveTrack(frame.Viewer());
  EXPECT_EQ(FileNames(ImageFolder()), std::vector<std::string>{"20240102030405006.jpg"});
  EXPECT_TRUE(messages.empty());
  Click("stop_auto_capture");
  EXPECT_TRUE(frame.Ui().IsVisible("auto_capture"));
  EXPECT_FALSE(frame.Ui().IsVisible("stop_auto_capture"));
}

TEST_F(CaptureFixture, TimedCaptureTakesTheIntervalAtStartAndNamesByTheClock) {
  frame.Options().SetTimerCaptureInterval(5);
  Click("timer_capture");
  // The interval option is in seconds and reaches the viewer in milliseconds: 5 gives 5000.
  EXPECT_EQ(sdk.timerIntervals, std::vector<int32_t>{5000});
  EXPECT_TRUE(capturer().IsTimerCaptureOn());
  frame.Options().SetTimerCaptureInterval(9);  // waits for the next start
  // Each timer event saves one picture named by the clock at that moment, so seconds 5, 10 and 15
  // give three distinct names.
  for (int second : {5, 10, 15}) {
    clock.now.second = second;
    sdk.viewerEvents->ViewerTimer(frame.Viewer());
  }
  EXPECT_EQ(FileNames(ImageFolder()), (std::vector<std::string>{"20240102030405006.jpg", "20240102030410006.jpg",
                                                                "20240102030415006.jpg"}));
  Click("stop_timer_capture");
  EXPECT_FALSE(capturer().IsTimerCaptureOn());
  // Stopping adds no timer call. The list still holds only the 5000 from the start and never the
  // later 9 seconds.
  EXPECT_EQ(sdk.timerIntervals, std::vector<int32_t>{5000});
}

TEST_F(CaptureFixture, ViewerRefusingToStartLeavesTheButtonsAsTheyWere) {
  // Either viewer call returning an error leaves its start button visible and timed capture off.
  sdk.timerResult = TQ_E_BUSY;
  sdk.moveTrackResult = TQ_E_WRONG_THREAD;
  Click("timer_capture");
  Click("auto_capture");
  EXPECT_TRUE(frame.Ui().IsVisible("timer_capture"));
  EXPECT_FALSE(frame.Ui().IsVisible("stop_timer_capture"));
  EXPECT_TRUE(frame.Ui().IsVisible("auto_capture"));
  EXPECT_FALSE(capturer().IsTimerCaptureOn());
}

TEST_F(CaptureFixture, BarcodeTextNamesTheImageWithoutLeavingTheFolderOrReplacingAFile) {
  // Result type 2 names the captured image by the barcode text.
  frame.Options().SetCaptureBarcodeResultType(2);
  const fs::path save = fs::path(tqtest::TestDir()) / "save";
  Touch(save / "x.jpg", "user file");
  fs::create_directories(ImageFolder());
  Touch(ImageFolder() / "ABC123.jpg", "earlier");

  // A text climbing out of the folder, a name already taken and an absolute path each become a
  // plain name inside Image. Only the first barcode's text names the file, and the taken ABC123
  // gets _1.
  sdk.barcodes = {L"../x"};
  Click("barcode");
  sdk.barcodes = {L"ABC123", L"XYZ"};
  Click("barcode");
  sdk.barcodes = {L"/tmp/evil"};
  Click("barcode");
  EXPECT_EQ(Content(save / "x.jpg"), "user file");
  EXPECT_EQ(Content(ImageFolder() / "ABC123.jpg"), "earlier");
  EXPECT_EQ(FileNames(ImageFolder()),
            (std::vector<std::string>{"ABC123.jpg", "ABC123_1.jpg", "___x.jpg", "_tmp_evil.jpg"}));
  EXPECT_EQ(sdk.captureFlags, (std::vector<int32_t>{0, 0, 0}));  // no flash, no sound
  EXPECT_EQ(sdk.items.size(), 3u);
  EXPECT_TRUE(messages.empty());
}

TEST_F(CaptureFixture, BarcodeResultGoesToAFileToTheUserOrReportsWhyNot) {
  // Type 1 writes the barcodes one per line, ending in CRLF, into a time-named .txt under Info,
  // and that file also reaches the strip.
  frame.Options().SetCaptureBarcodeResultType(1);
  sdk.barcodes = {L"第一", L"2"};
  Click("barcode");
  const fs::path info = fs::path(tqtest::TestDir()) / "save" / "Info";
  ASSERT_EQ(FileNames(info), std::vector<std::string>{"20240102030405006.txt"});
  EXPECT_EQ(Content(info / "20240102030405006.txt"), "第一\r\n2\r\n");
  EXPECT_EQ(fs::path(sdk.items.back().path).filename(), "20240102030405006.txt");

  // Type 0 hands the same text to the result view instead of writing a file.
  frame.Options().SetCaptureBarcodeResultType(0);
  Click("barcode");
  EXPECT_EQ(shown, std::vector<QString>{QStringLiteral("第一\r\n2\r\n")});

  sdk.barcodes.clear();
  Click("barcode");
  sdk.captureCount = 0;
  Click("barcode");
  EXPECT_EQ(messages, (std::vector<QString>{QStringLiteral("识别条码失败!"), QStringLiteral("你还未打开摄像头!")}));
  // The last click has no picture and so no image to destroy, which gives three handles destroyed
  // across four clicks.
  EXPECT_EQ(sdk.Only({"DestroyImage"}).size(), 3u);
}

// A barcode text that cannot be written is told with the system's reason
// and leaves neither a file nor a tile behind, whether no file could be made
// or the text did not fit into the one made.
TEST_F(CaptureFixture, BarcodeTextThatCannotBeWrittenIsToldWithTheSystemsReason) {
  frame.Options().SetCaptureBarcodeResultType(1);
  sdk.barcodes = {L"第一", L"2"};
  // A regular file where the save path needs a folder makes creating the Info folder fail.
  const fs::path blocker = fs::path(Folder("barcode_text")) / "a_file";
  Touch(blocker);
  tqtest::SmallDisk smallDisk(4096);
  const struct {
    const char* name;
    fs::path save;
    std::function<std::unique_ptr<tqtest::FileSizeLimit>()> arrange;
    QString told;
  } cases[] = {
      {"save path under a file", blocker / "save", nullptr,
       QStringLiteral("条码文本未能保存：保存路径中的“%1”不是文件夹").arg(QString::fromStdString(blocker.string()))},
      {"file size limit", Folder("barcode_text_limited"),
       [] { return std::make_unique<tqtest::FileSizeLimit>(0); },
       QStringLiteral("条码文本未能保存：文件超过了文件系统允许的大小")},
      {"full disk", smallDisk.path(),
       [&] {
         // The folder made first, then every byte taken.
         fs::create_directories(fs::path(smallDisk.path()) / "Info");
         std::ofstream(fs::path(smallDisk.path()) / "filler", std::ios::binary) << std::string(64 * 1024, 'x');
         return nullptr;
       },
       QStringLiteral("条码文本未能保存：磁盘空间不足")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.save == smallDisk.path() && !smallDisk.mounted()) continue;  // no tmpfs without root
    messages.clear();
    sdk.items.clear();
    // Each case points the save path at its own place, and messages and strip are cleared so that
    // only this click is checked.
    frame.Options().SetSavePath(c.save.wstring());
    {
      // The limit lives only for this block: the click runs under it, and it is lifted before the
      // checks and the next case. FileSizeLimit(0) lets no byte be written.
      const auto limit = c.arrange ? c.arrange() : nullptr;
      Click("barcode");
    }
    EXPECT_EQ(messages, std::vector<QString>{c.told});
    EXPECT_TRUE(sdk.items.empty());
    // No file is left in Info, neither an empty one nor a partial one.
    EXPECT_TRUE(FileNames(c.save / "Info").empty());
  }
}

TEST_F(CaptureFixture, PrintTakesTheCurrentSelectedPictureElseTheFirstSelectedOne) {
  using Item = RecordingSdk::Item;
  // Each item's second field marks it selected, and current is the strip's current index. In the
  // third case the current a.txt is not a picture, so the first selected picture, c.TIF, prints.
  // In the second case the current b.png is unselected, so a.jpg prints.
  const struct {
    std::vector<Item> items;
    int32_t current;
    std::wstring printed;  // empty: the user is told nothing is selected
  } cases[] = {
      {{{L"/a.jpg", 1, 0}, {L"/b.png", 1, 0}}, 1, L"/b.png"},
      {{{L"/a.jpg", 1, 0}, {L"/b.png", 0, 0}}, 1, L"/a.jpg"},
      {{{L"/a.txt", 1, 0}, {L"/b.mp4", 1, 0}, {L"/c.TIF", 1, 0}}, 0, L"/c.TIF"},
      {{{L"/a.jpg", 0, 0}, {L"/b.pdf", 1, 0}}, -1, L""},
      {{}, -1, L""},
  };
  for (const auto& c : cases) {
    sdk.items = c.items;
    sdk.current = c.current;
    printed.clear();
    messages.clear();
    Click("print");
    if (c.printed.empty()) {
      EXPECT_TRUE(printed.empty());
      EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("你还未选中任何图片!")});
    } else {
      EXPECT_EQ(printed, std::vector<std::wstring>{c.printed});
      EXPECT_TRUE(messages.empty());
    }
  }
}

TEST_F(CaptureFixture, CancelledPrintSaysNothingAndAFailedOneNamesTheFileAndTheKnownReason) {
  // This path does not exist on disk, which the failure message without a reason relies on.
  sdk.items = {{L"/save/Image/000001.tiff", 1, 0}};
  sdk.current = 0;
  printOutcome = scanner::PrintOutcome::kCancelled;
  Click("print");
  // A cancelled print still calls the printer once but tells the user nothing.
  EXPECT_EQ(printed.size(), 1u);
  EXPECT_TRUE(messages.empty());
  printOutcome = scanner::PrintOutcome::kFailed;
  Click("print");
  // The system's reason follows where the printing knew one.
  printError = EROFS;
  // EROFS gives the read-only file system reason, and the two failures are told in click order.
  Click("print");
  // Without a reason from the printing, the file is looked at: this one is
  // not there.
  EXPECT_EQ(messages, (std::vector<QString>{QStringLiteral("打印“000001.tiff”失败!：文件已不存在"),
                                            QStringLiteral("打印“000001.tiff”失败!：只读文件系统")}));
}

}  // namespace
}  // namespace scannertest
