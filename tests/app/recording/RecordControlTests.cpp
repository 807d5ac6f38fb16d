// Recording from the main window against the recording SDK: the recorder's
// parameters, the refusals, every road that ends a recording, the
// microphone's format and the badge.
#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "app/RecordingSdk.h"
#include "app/FrameTools.h"
#include "app/FrameWnd.h"
#include "app/recording/RecordControl.h"
#include "support/TestEnv.h"

namespace scannertest {
namespace {

namespace fs = std::filesystem;
using scanner::FrameWnd;

// Any manager handle: the double only checks that there is one.
const Handle kDeviceMgr = reinterpret_cast<Handle>(uintptr_t{0x10});

// The devices a recording needs: one document camera streaming 1280 x 720
// at 30 frames per second and two microphones.
struct Devices {
  Devices() {
    sdk.cameraRoles = {1};
    sdk.audioDevices = 2;
    sdk.cameraFormat = {1, 30, 1280, 720};
  }
  RecordingSdk sdk;
};

// The main window over those devices with its camera open.
struct Recording : Devices {
  Recording() : frame(sdk) {
    save = fs::path(tqtest::TestDir()) / "save";
    frame.Options().SetSavePath(save.wstring());
    frame.OpenCamera(1);
    control().SetMessageSink([this](const QString& text) { messages.push_back(text); });
  }
  ~Recording() { frame.close(); }
  scanner::RecordControl& control() { return *frame.Recording(); }
  void Click(const char* name) { frame.Notify({"click", name, nullptr, 0, {}}); }
  bool Visible(const char* name) { return frame.Ui().IsVisible(name); }
  int32_t Frames() {
    std::lock_guard lock(sdk.recordLock);
    return sdk.framesWritten;
  }
  size_t Samples() {
    std::lock_guard lock(sdk.recordLock);
    return sdk.samplesWritten.size();
  }
  // The double's call list, which the worker adds to while recording.
  void ClearCalls() {
    std::lock_guard lock(sdk.callsLock);
    sdk.calls.clear();
  }
  size_t CallCount(const std::string& name) {
    std::lock_guard lock(sdk.callsLock);
    return sdk.Only({name}).size();
  }
  size_t VideoFiles() const {
    const fs::path folder = save / "Video";
    return fs::is_directory(folder) ? std::distance(fs::directory_iterator(folder), fs::directory_iterator()) : 0;
  }
  // Starts recording and waits for the worker's first frames.
  void Record() {
    Click("record");
    ASSERT_TRUE(control().IsRecording()) << (messages.empty() ? "" : messages.back().toStdString());
    ASSERT_TRUE(tqtest::PumpUntil([&] { return Frames() >= 2; }));
  }
  // Whether the recording ended the ordinary way: the recorder destroyed
  // after its worker, the microphone closed after the recorder, the file in
  // the strip, the buttons and the viewer back as they were.
  void ExpectFinishedIntoTheStrip(const std::wstring& path) {
    // A closed window has let go of its recording altogether.
    if (frame.Recording()) {
      EXPECT_FALSE(control().IsRecording());
      EXPECT_TRUE(control().Path().empty());
      EXPECT_TRUE(control().Badge().isNull());
    }
    ASSERT_FALSE(sdk.items.empty());
    EXPECT_EQ(sdk.items.back().path, path);
    EXPECT_EQ(sdk.Only({"DestroyRecorder", "CloseMikeStream", "AddThumbnailItem"}),
              (std::vector<std::string>{"DestroyRecorder", "CloseMikeStream", "AddThumbnailItem"}));
    EXPECT_EQ(sdk.openMike, nullptr);
    EXPECT_TRUE(Visible("record"));
    EXPECT_FALSE(Visible("stop_record"));
    EXPECT_FALSE(sdk.iconShown);
    // The worker is gone: no frame comes any more.
    const int32_t frames = Frames();
    tqtest::PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(Frames(), frames);
  }

  FrameWnd frame;
  fs::path save;
  std::vector<QString> messages;
};

struct RecordFixture : ::testing::Test, Recording {};

TEST_F(RecordFixture, RecordsWithTheRecordersParametersAndFinishesIntoTheStrip) {
  frame.Options().SetRecordFormat(1);
  frame.Options().SetNameStyle(1);
  Record();
  ASSERT_EQ(sdk.recorders.size(), 1u);
  const RecordingSdk::Recorder& recorder = sdk.recorders[0];
  EXPECT_EQ(fs::path(recorder.path), save / "Video" / "000001.mp4");
  EXPECT_TRUE(fs::exists(recorder.path));  // the name is taken while recording
  EXPECT_EQ(control().Path(), recorder.path);
  EXPECT_EQ(recorder.video.bitRate, 1280 * 720 * 24 * 30 / 554);
  EXPECT_EQ(recorder.video.frameRate, 30);
  EXPECT_EQ(recorder.video.width, 1280);
  EXPECT_EQ(recorder.video.height, 720);
  EXPECT_EQ(recorder.video.imageType, 1);
  EXPECT_EQ(recorder.audio.bitRate, 64000);
  EXPECT_EQ(recorder.audio.sampleRate, 44100);
  EXPECT_EQ(recorder.audio.channels, 2);
  EXPECT_EQ(recorder.audio.bitsPerSample, 16);
  EXPECT_TRUE(messages.empty());

  // The selected (first) microphone streams; the others do not.
  EXPECT_EQ(sdk.openMike, frame.Options().Mikes()[0]);
  EXPECT_FALSE(Visible("record"));
  EXPECT_TRUE(Visible("stop_record"));
  EXPECT_EQ(sdk.zoomRatio, 0);
  EXPECT_TRUE(sdk.iconShown);
  EXPECT_TRUE(frame.Tools()->IsRecording());
  // A second click does not start a second recording.
  Click("record");
  EXPECT_EQ(sdk.recorders.size(), 1u);

  // Sound of the recorder's own format goes in as it came.
  const std::vector<int16_t> voice = {1, -1, 2, -2, 3, -3};
  sdk.SendVoice({reinterpret_cast<const uint8_t*>(voice.data()), 3, 2, 16});
  EXPECT_EQ(sdk.samplesWritten, voice);

  ClearCalls();
  Click("stop_record");
  ExpectFinishedIntoTheStrip(recorder.path);
  // A buffer still on its way after the stop finds no recorder.
  frame.MikeVoice(frame.Options().Mikes()[0], nullptr);
  EXPECT_EQ(Samples(), voice.size());
  // And a new recording takes the next name.
  Record();
  EXPECT_EQ(fs::path(control().Path()), save / "Video" / "000002.mp4");
}

TEST(RecordStops, EveryRoadOutOfARecordingLeavesTheFileInTheStrip) {
  struct Road {
    const char* name;
    std::function<void(Recording&)> take;
  };
  const Road roads[] = {
      {"stop button", [](Recording& f) { f.Click("stop_record"); }},
      {"another camera", [](Recording& f) { f.frame.OpenCamera(1); }},
      {"camera closed", [](Recording& f) { f.frame.OpenCamera(0); }},
      {"format button", [](Recording& f) { f.Click("format"); }},
      {"turn left", [](Recording& f) { f.Click("rotateleft"); }},
      {"turn right", [](Recording& f) { f.Click("rotateright"); }},
      {"recording microphone unplugged", [](Recording& f) { f.frame.DeviceChanged(kDeviceMgr, 2, 0, 2); }},
      {"window closed", [](Recording& f) { f.frame.close(); }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    Recording f;
    f.Record();
    const std::wstring path = f.control().Path();
    f.ClearCalls();
    road.take(f);
    f.ExpectFinishedIntoTheStrip(path);
  }
}

// The recorder places sound by when it is given: sound held up while a
// picture is encoded (slow on a loaded machine) would be taken for a pause
// of the microphone. The microphone's thread writes while the worker is
// inside a picture's write, which here lasts until the sound is in (or ten
// seconds, so that a sound that waits fails the test rather than hanging it).
TEST_F(RecordFixture, SoundGoesInWhileAPictureIsBeingWritten) {
  Record();
  std::mutex lock;
  std::condition_variable changed;
  bool inside = false, soundIn = false, soundInWhileInside = false;
  {
    std::lock_guard guard(sdk.recordLock);
    sdk.whileWritingImage = [&] {
      std::unique_lock held(lock);
      if (inside) return;  // the first picture only
      inside = true;
      changed.notify_all();
      soundInWhileInside = changed.wait_for(held, std::chrono::seconds(10), [&] { return soundIn; });
    };
  }
  {
    std::unique_lock held(lock);
    ASSERT_TRUE(changed.wait_for(held, std::chrono::seconds(10), [&] { return inside; }));
  }
  const std::vector<int16_t> voice = {5, -5, 6, -6};
  std::thread microphone([&] {
    sdk.SendVoice({reinterpret_cast<const uint8_t*>(voice.data()), 2, 2, 16});
    std::lock_guard guard(lock);
    soundIn = true;
    changed.notify_all();
  });
  microphone.join();
  Click("stop_record");  // the worker, which may still hold the hook, has ended
  sdk.whileWritingImage = nullptr;
  std::lock_guard guard(lock);
  EXPECT_TRUE(soundInWhileInside);
  EXPECT_EQ(Samples(), voice.size());
}

TEST_F(RecordFixture, SoundThatComesAfterTheStopClickIsLeftOutWhileTheLastPictureIsFinished) {
  Record();
  // The worker is held inside its last picture, as on a loaded machine,
  // while the microphone goes on: sound given before the click goes in,
  // sound given after it (a buffer is the sound up to when it comes) stays
  // out, though the recorder is not finished yet.
  std::mutex lock;
  std::condition_variable changed;
  bool armed = false, inside = false, sent = false, clicking = false, release = false;
  {
    std::lock_guard guard(sdk.recordLock);
    sdk.whileWritingImage = [&] {
      std::unique_lock held(lock);
      if (!armed || inside) return;
      inside = true;
      changed.notify_all();
      changed.wait_for(held, std::chrono::seconds(20), [&] { return release; });
    };
  }
  {
    std::unique_lock held(lock);
    armed = true;
    ASSERT_TRUE(changed.wait_for(held, std::chrono::seconds(10), [&] { return inside; }));
  }
  const std::vector<int16_t> before = {5, -5, 6, -6};
  const std::vector<int16_t> after(2 * 441, 7);  // 10 ms
  std::thread microphone([&] {
    sdk.SendVoice({reinterpret_cast<const uint8_t*>(before.data()), 2, 2, 16});
    {
      std::unique_lock held(lock);
      sent = true;
      changed.notify_all();
      changed.wait(held, [&] { return clicking; });
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    for (int i = 0; i < 2; ++i) sdk.SendVoice({reinterpret_cast<const uint8_t*>(after.data()), 441, 2, 16});
    std::lock_guard guard(lock);
    release = true;
    changed.notify_all();
  });
  {
    std::unique_lock held(lock);
    changed.wait(held, [&] { return sent; });
    clicking = true;
    changed.notify_all();
  }
  const std::wstring path = control().Path();
  Click("stop_record");
  microphone.join();
  sdk.whileWritingImage = nullptr;
  EXPECT_EQ(Samples(), before.size());
  ExpectFinishedIntoTheStrip(path);
}

TEST_F(RecordFixture, MirroringAndUnpluggingAnotherMicrophoneKeepRecording) {
  Record();
  Click("mirror");
  frame.DeviceChanged(kDeviceMgr, 2, 1, 2);
  EXPECT_TRUE(control().IsRecording());
  EXPECT_EQ(CallCount("DestroyRecorder"), 0u);
}

TEST(RecordRefusals, EachMissingPieceIsToldAndNothingStaysOpen) {
  struct Refusal {
    std::string message;  // empty: records
    std::function<void(Recording&)> arrange;
  };
  const fs::path blocked = fs::path(tqtest::TestDir()) / "save" / "blocked";
  const Refusal refusals[] = {
      {"你还未打开摄像头!", [](Recording& f) { f.sdk.showsPicture = false; }},
      {"你还未打开摄像头!", [](Recording& f) { f.frame.OpenCamera(0); }},
      {"录像分辨率限制为210万像素以内!",
       [](Recording& f) { f.sdk.viewerWidth = 2048, f.sdk.viewerHeight = 1536; }},
      {"", [](Recording& f) { f.sdk.viewerWidth = 1920, f.sdk.viewerHeight = 1080; }},
      {"未找到麦克风!", [](Recording& f) { f.frame.Options().SetMikeIndex(-1); }},
      {"打开麦克风失败!", [](Recording& f) { f.sdk.mikeOpenResult = TQ_E_DEVICE; }},
      {"打开麦克风失败!", [](Recording& f) { f.sdk.mikeCaps.clear(), f.sdk.mikeFormat = {1, 44100, 3, 16}; }},
      {"打开录像失败!", [](Recording& f) { f.sdk.recorderResult = TQ_E_IO; }},
      // The system's reason, when the file is what failed.
      {"打开录像失败：只读文件系统", [](Recording& f) { f.sdk.recorderResult = TQ_E_IO, f.sdk.recorderErrno = EROFS; }},
      {"打开录像失败：文件名或路径太长",
       [](Recording& f) { f.frame.Options().SetSavePath((f.save / std::string(300, 'v')).wstring()); }},
      {"打开录像失败!", [](Recording& f) { f.sdk.recorderResult = TQ_E_NO_LIBRARY, f.sdk.recorderErrno = ENOENT; }},
      // A file where the Video folder belongs is named.
      {"打开录像失败：保存路径“" + (blocked / "Video").string() + "”不是文件夹",
       [&](Recording& f) {
         fs::create_directories(blocked);
         std::ofstream(blocked / "Video") << "in the way";
         f.frame.Options().SetSavePath(blocked.wstring());
       }},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.message.empty() ? "1920 x 1080 records" : refusal.message);
    Recording f;
    refusal.arrange(f);
    const size_t filesBefore = f.VideoFiles();
    f.Click("record");
    if (refusal.message.empty()) {
      EXPECT_TRUE(f.control().IsRecording());
      EXPECT_TRUE(f.messages.empty());
      continue;
    }
    EXPECT_EQ(f.messages, std::vector<QString>{QString::fromStdString(refusal.message)});
    EXPECT_FALSE(f.control().IsRecording());
    EXPECT_EQ(f.sdk.openMike, nullptr);
    EXPECT_TRUE(f.Visible("record"));
    EXPECT_FALSE(f.sdk.iconShown);
    // No empty file is left behind under a reserved name.
    EXPECT_EQ(f.VideoFiles(), filesBefore);
  }
}

TEST_F(RecordFixture, ARecorderThatCannotBeMadeClosesTheMicrophoneSoTheNextAttemptOpensIt) {
  sdk.recorderResult = TQ_E_IO;
  Click("record");
  EXPECT_EQ(sdk.Only({"OpenMikeStream", "CloseMikeStream"}),
            (std::vector<std::string>{"OpenMikeStream", "CloseMikeStream"}));
  sdk.recorderResult = TQ_OK;
  Record();
  EXPECT_NE(sdk.openMike, nullptr);
}

TEST_F(RecordFixture, AFileTheRecorderCouldNotFinishStaysOutOfTheStripAndIsTold) {
  Record();
  const std::wstring path = control().Path();
  sdk.recorderFinishResult = TQ_E_IO;
  Click("stop_record");
  EXPECT_FALSE(control().IsRecording());
  EXPECT_TRUE(sdk.items.empty());
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(sdk.openMike, nullptr);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("录像保存失败："))) << messages[0].toStdString();
}

TEST_F(RecordFixture, AFullDiskEndsTheRecordingAndWhatReachedTheDiskGoesIntoTheStripWithAWord) {
  sdk.diskFullAfterFrames = 3;
  sdk.recordedBytes = "the frames that fit";
  sdk.recorderFinishResult = TQ_E_IO;
  Click("record");
  ASSERT_TRUE(control().IsRecording());
  const std::wstring path = control().Path();
  // Ended by itself: nobody pressed stop.
  ASSERT_TRUE(tqtest::PumpUntil([&] { return !control().IsRecording(); }));
  EXPECT_EQ(Frames(), 3);
  ExpectFinishedIntoTheStrip(path);
  EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("录像提前结束：磁盘空间不足。结束前录下的部分已保存。")});
}

TEST_F(RecordFixture, ACameraWithoutAFrameRateRecordsAt25) {
  sdk.cameraFormat.frameRate = 0;
  Record();
  EXPECT_EQ(sdk.recorders.at(0).video.frameRate, 25);
  EXPECT_EQ(sdk.recorders.at(0).video.bitRate, 1280 * 720 * 24 * 25 / 554);
}

TEST_F(RecordFixture, AMicrophoneIsSetToTheRecordersFormatOrConvertedFromTheClosestItHas) {
  // One left in another format is set back to the recorder's.
  sdk.mikeFormat = {1, 48000, 1, 16};
  sdk.mikeCaps = {{1, 44100, 2, 16}, {1, 48000, 1, 16}};
  Record();
  EXPECT_EQ(sdk.mikeFormat.sampleRate, 44100);
  EXPECT_EQ(sdk.mikeFormat.channels, 2);
  Click("stop_record");

  // A mono 48 kHz one stays so, and its sound reaches the recorder as
  // 44100 Hz stereo: one second in gives one second out on both sides.
  sdk.mikeCaps = {{1, 48000, 1, 16}};
  sdk.mikeFormat = {1, 48000, 1, 16};
  sdk.samplesWritten.clear();
  Record();
  EXPECT_EQ(sdk.mikeFormat.sampleRate, 48000);
  EXPECT_EQ(sdk.recorders.back().audio.sampleRate, 44100);
  EXPECT_EQ(sdk.recorders.back().audio.channels, 2);
  std::vector<int16_t> period(2400, 1000);
  for (int i = 0; i < 20; ++i) sdk.SendVoice({reinterpret_cast<const uint8_t*>(period.data()), 2400, 1, 16});
  EXPECT_NEAR(static_cast<double>(Samples()) / 2, 44100, 2);
  EXPECT_EQ(sdk.samplesWritten.at(1001), 1000);
}

TEST_F(RecordFixture, TheBadgeShowsTheElapsedTimeOverThePicture) {
  Record();
  const QImage badge = control().Badge();
  ASSERT_FALSE(badge.isNull());
  EXPECT_EQ(badge.format(), QImage::Format_ARGB32);
  EXPECT_EQ(badge.size(), QSize(240, 56));
  // White text right of the dot, none left of x = 64 but the dot's red.
  int white = 0;
  for (int y = 0; y < badge.height(); ++y)
    for (int x = 0; x < badge.width(); ++x) {
      const QRgb pixel = badge.pixel(x, y);
      const bool isWhite = qAlpha(pixel) > 200 && qRed(pixel) > 220 && qGreen(pixel) > 220 && qBlue(pixel) > 220;
      if (isWhite) {
        EXPECT_GE(x, 64) << x << "," << y;
      }
      white += isWhite;
    }
  EXPECT_GT(white, 100);
  EXPECT_GT(qRed(badge.pixel(36, 28)), 200);  // the dot
  // The timer keeps the badge current.
  const int32_t shown = sdk.iconsSet;
  EXPECT_TRUE(tqtest::PumpUntil([&] { return sdk.iconsSet > shown; }, std::chrono::seconds(3)));
}

}  // namespace
}  // namespace scannertest
