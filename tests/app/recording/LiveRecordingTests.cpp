// Recording on the real SDK with the virtual camera and microphone: the
// file holds picture and sound of the recorded length, a microphone that
// only gives mono 48 kHz sound is heard at its own pitch and speed, and a
// disk that fills during the recording leaves a file that plays.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/FrameWnd.h"
#include "app/MsgBox.h"
#include "app/capture/FileNaming.h"
#include "app/recording/RecordControl.h"
#include "platform/Spawn.h"
#include "support/FileSizeLimit.h"
#include "support/SmallDisk.h"
#include "support/TestEnv.h"

namespace scannertest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Stream durations by type as ffprobe reads them (-1 when absent).
struct Streams {
  double video = -1;
  double audio = -1;
};

QByteArray Run(const QString& program, const QStringList& arguments) {
  std::vector<std::string> argv{program.toStdString()};
  for (const QString& argument : arguments) argv.push_back(argument.toStdString());
  const platform::ProgramResult result = platform::RunProgram(argv, 256u << 20, 120000);
  if (!result.exited || result.exitCode != 0) return {};
  return QByteArray::fromStdString(result.output);
}

Streams Probe(const fs::path& file) {
  Streams streams;
  const QByteArray out = Run("ffprobe", {"-v", "error", "-show_entries", "stream=codec_type,duration", "-of",
                                         "csv=p=0", QString::fromStdString(file.string())});
  for (const QByteArray& line : out.split('\n')) {
    const QList<QByteArray> fields = line.trimmed().split(',');
    if (fields.size() < 2) continue;
    bool ok = false;
    const double seconds = fields[1].toDouble(&ok);
    if (fields[0] == "video") streams.video = ok ? seconds : 0;
    if (fields[0] == "audio") streams.audio = ok ? seconds : 0;
  }
  return streams;
}

// Video frames ffprobe decodes from the file (-1 when it cannot read it).
int DecodedFrames(const fs::path& file) {
  const QByteArray out = Run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                                         "stream=nb_read_frames", "-of", "csv=p=0",
                                         QString::fromStdString(file.string())});
  bool ok = false;
  const int frames = out.trimmed().toInt(&ok);
  return ok ? frames : -1;
}

// The file's sound decoded to 44100 Hz mono: its length, and the level and
// pitch of the tone where it is present. The recorder fills a time the
// microphone's thread gave nothing for with silence, and drops sound handed
// over faster than time passes (a thread held up on a loaded machine): the
// level is judged over the stretches that hold the tone, and the pitch is
// the median of its periods, so that neither silence nor a splice moves
// them.
struct Sound {
  double seconds = 0;
  double present = 0;  // of the middle part: the share that holds the tone
  double rms = 0;      // of the stretches that hold it
  double pitch = 0;    // Hz, from the median time between rising zero crossings
};

Sound Listen(const fs::path& file) {
  const QByteArray pcm = Run("ffmpeg", {"-v", "error", "-i", QString::fromStdString(file.string()), "-map", "0:a:0",
                                        "-ac", "1", "-ar", "44100", "-f", "s16le", "-"});
  const auto* samples = reinterpret_cast<const int16_t*>(pcm.constData());
  const size_t count = static_cast<size_t>(pcm.size()) / 2;
  Sound sound;
  sound.seconds = count / 44100.0;
  if (count < 44100) return sound;
  // Leave out the encoder's ramps at both ends. Stretches of 10 ms hold the
  // tone when each quarter of one (longer than the tone's period) reaches
  // a tenth of its peak: a stretch that is silent in part is left out.
  constexpr size_t kStretch = 441, kQuarter = kStretch / 4;
  constexpr int kReached = 100;  // the tone peaks near 980
  const size_t from = count / 10, to = count - count / 10;
  double energy = 0;
  size_t held = 0, stretches = 0;
  std::vector<double> periods;
  double lastRise = -1;
  for (size_t start = from; start + kStretch <= to; start += kStretch) {
    ++stretches;
    bool tone = true;
    for (size_t quarter = start; quarter + kQuarter <= start + kStretch && tone; quarter += kQuarter)
      tone = std::any_of(samples + quarter, samples + quarter + kQuarter,
                         [](int16_t v) { return std::abs(v) >= kReached; });
    if (!tone) {
      lastRise = -1;
      continue;
    }
    held += kStretch;
    for (size_t i = start; i < start + kStretch; ++i) {
      energy += static_cast<double>(samples[i]) * samples[i];
      if (i == from || samples[i - 1] >= 0 || samples[i] < 0) continue;
      // A rising crossing, placed between the two samples.
      const double rise = static_cast<double>(i - 1) + static_cast<double>(-samples[i - 1]) /
                                                           (static_cast<double>(samples[i]) - samples[i - 1]);
      if (lastRise >= 0) periods.push_back(rise - lastRise);
      lastRise = rise;
    }
  }
  if (held == 0 || periods.empty()) return sound;
  sound.present = static_cast<double>(held) / (stretches * kStretch);
  sound.rms = std::sqrt(energy / held);
  std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
  sound.pitch = 44100.0 / periods[periods.size() / 2];
  return sound;
}

// The main window on the real SDK with the virtual document camera at
// 1280 x 960, 15 frames per second, showing its picture (on the screen when
// `shown`; the viewer holds the picture either way).
struct LiveWindow {
  ScopedVirtualDevices virtualDevices;  // first made, last gone
  explicit LiveWindow(bool shown) {
    WriteSettingsFile("[Camera]\nType=1\n[DocCamera]\nSubtype=2\nFrameRate=15\nWidth=1280\nHeight=960\n");
    EXPECT_EQ(sdk.InitSdk(), TQ_OK);
    frame = std::make_unique<scanner::FrameWnd>(sdk);
    if (shown) frame->show();
    save = fs::path(tqtest::TestDir()) / "live";
    frame->Options().SetSavePath(save.wstring());
    frame->Recording()->SetMessageSink([this](const QString& text) { messages.push_back(text); });
    showsPicture = tqtest::PumpUntil([&] { return sdk.GetImageOfViewer(frame->Viewer()) == TQ_OK; },
                                     std::chrono::seconds(20));
  }
  ~LiveWindow() {
    frame->close();
    frame.reset();
    sdk.DeinitSdk();
  }
  void Click(const char* name) { frame->Notify({"click", name, nullptr, 0, {}}); }
  // The strip's last file.
  std::wstring LastInStrip() {
    int32_t count = 0;
    std::wstring path;
    if (sdk.GetThumbnailItemCount(frame->Strip(), &count) == TQ_OK && count > 0)
      sdk.GetThumbnailItemFileName(frame->Strip(), count - 1, &path);
    return path;
  }

  scanner::Sdk& sdk = scanner::RealSdk();
  std::unique_ptr<scanner::FrameWnd> frame;
  fs::path save;
  std::vector<QString> messages;
  bool showsPicture = false;
};

TEST(LiveRecording, TenSecondsFromAMono48kHzMicrophoneKeepPictureAndSoundInTime) {
#if defined(__SANITIZE_THREAD__)
  // The live picture is painted by Qt's raster worker threads, which the
  // distribution's uninstrumented Qt hides from ThreadSanitizer; the
  // recording's own threads are checked by the recording-SDK tests.
  GTEST_SKIP() << "widget painting by Qt's worker threads is invisible to ThreadSanitizer";
#endif
  // A microphone that captures mono 48 kHz and nothing else.
  setenv("TQ_VIRTUAL_MIKE_FORMAT", "48000/1/16", 1);
  fs::path file;
  // The recorded time lies between the two clicks' ends and their starts:
  // on a loaded machine a click can take a while.
  double inner = 0, outer = 0;
  {
    LiveWindow live(true);
    ASSERT_TRUE(live.showsPicture);
    ASSERT_FALSE(live.frame->Options().Mikes().empty());
    live.frame->Options().SetRecordFormat(1);
    const auto clicked = Clock::now();
    live.Click("record");
    const auto started = Clock::now();
    scanner::RecordControl& control = *live.frame->Recording();
    ASSERT_TRUE(control.IsRecording()) << (live.messages.empty() ? "" : live.messages[0].toStdString());
    file = fs::path(control.Path());
    EXPECT_EQ(file.parent_path(), live.save / "Video");
    EXPECT_EQ(file.extension(), ".mp4");

    // The badge over the picture, for a person to look at.
    tqtest::PumpFor(std::chrono::milliseconds(2500));
    SaveScreenshot(*live.frame, "recording_badge");
    tqtest::PumpUntil([&] { return Clock::now() - started >= std::chrono::seconds(10); },
                      std::chrono::seconds(11));
    inner = std::chrono::duration<double>(Clock::now() - started).count();
    live.Click("stop_record");
    outer = std::chrono::duration<double>(Clock::now() - clicked).count();
    EXPECT_FALSE(control.IsRecording());
    EXPECT_EQ(live.LastInStrip(), file.wstring());
    EXPECT_TRUE(live.messages.empty());
  }
  unsetenv("TQ_VIRTUAL_MIKE_FORMAT");

  // Picture and sound each as long as the time recorded (a second either
  // way for the container's rounding and the first picture's encoding).
  const Streams streams = Probe(file);
  const Sound sound = Listen(file);
  for (const double seconds : {streams.video, streams.audio, sound.seconds}) {
    EXPECT_GE(seconds, inner - 1.0) << "video " << streams.video << " s, audio " << streams.audio << " s, decoded "
                                    << sound.seconds << " s, recorded between " << inner << " and " << outer << " s";
    EXPECT_LE(seconds, outer + 1.0) << "video " << streams.video << " s, audio " << streams.audio << " s, decoded "
                                    << sound.seconds << " s, recorded between " << inner << " and " << outer << " s";
  }
  // The sound is the virtual microphone's 440 Hz tone at about 3 % of full
  // scale (rms ~700): audible and at its own pitch; unconverted mono 48 kHz
  // sound would be silence, and 48 kHz taken for 44.1 kHz would be 9 % low
  // (404 Hz). A microphone thread held up on a loaded machine leaves silence
  // where the recorder got nothing in time (and its backlog is dropped), so
  // how much of the file holds the tone depends on the machine (a fifth with
  // six of these rows at once on two cores): that it is there, at its level
  // and pitch, does not. The recorder's own tests count every sample.
  std::printf("the tone fills %.0f %% of the file\n", 100 * sound.present);
  EXPECT_GT(sound.present, 0);
  EXPECT_GT(sound.rms, 300);
  EXPECT_NEAR(sound.pitch, 440, 8);
}

TEST(LiveRecording, TurningThePictureFinishesAFileWithPictureAndSound) {
  // Not painted, so that ThreadSanitizer sees the recording's threads (the
  // worker, the camera's and the microphone's) against the real SDK.
  fs::path file;
  {
    LiveWindow live(false);
    ASSERT_TRUE(live.showsPicture);
    live.frame->Options().SetRecordFormat(0);
    live.Click("record");
    scanner::RecordControl& control = *live.frame->Recording();
    ASSERT_TRUE(control.IsRecording()) << (live.messages.empty() ? "" : live.messages[0].toStdString());
    file = fs::path(control.Path());
    // Three seconds: on a loaded machine the sound the microphone's thread
    // has delivered when the recording ends can be over a second behind.
    tqtest::PumpFor(std::chrono::milliseconds(3000));
    live.Click("rotateleft");
    EXPECT_FALSE(control.IsRecording());
    EXPECT_EQ(live.LastInStrip(), file.wstring());
  }
  EXPECT_EQ(file.extension(), ".avi");
  // Written with the user's usual mode, as a picture file is.
  const std::wstring picture = scanner::MakeFileName(fs::path(tqtest::TestDir()).wstring(), L"mode", L".jpg",
                                                     scanner::kNameByCounter, scanner::SystemClock());
  EXPECT_EQ(fs::status(file).permissions(), fs::status(picture).permissions());
  const Streams streams = Probe(file);
  EXPECT_GE(streams.video, 0);
  EXPECT_GE(streams.audio, 0);
  const Sound sound = Listen(file);
  EXPECT_GT(sound.seconds, 1.0);
#if !defined(__SANITIZE_THREAD__)
  // Under ThreadSanitizer the microphone's thread is held up for seconds and
  // its blocks then come at once; the recorder keeps the first of them at
  // their time and drops the rest, so the file is mostly silence there.
  EXPECT_GT(sound.rms, 300);
#endif
}

TEST(LiveRecording, AFullDiskEndsTheRecordingKeepsWhatFitInTheStripAndTellsTheUser) {
  // Not painted, as above; the message box is the program's own. The save
  // folder is on a disk of its own (a tmpfs, as root), else the process's
  // file size limit stands in for the disk's end.
  tqtest::SmallDisk disk(128 << 20);
  fs::path file;
  std::vector<std::string> videoFolder;
  const ModalAnswerer answer(std::chrono::milliseconds(200));
  {
    LiveWindow live(false);
    ASSERT_TRUE(live.showsPicture);
    if (disk.mounted()) {
      live.save = disk.path();
      live.frame->Options().SetSavePath(live.save.wstring());
    }
    scanner::RecordControl& control = *live.frame->Recording();
    control.SetMessageSink([&](const QString& text) { scanner::ShowMessage(live.frame.get(), text); });
    live.frame->Options().SetRecordFormat(1);
    live.Click("record");
    ASSERT_TRUE(control.IsRecording()) << (live.messages.empty() ? "" : live.messages[0].toStdString());
    file = fs::path(control.Path());
    {
      // The disk fills once the file holds pictures (a loaded machine may
      // take many seconds to encode the first ones), and is still full while
      // the recording is finished; nobody presses stop. The file is written
      // under a hidden name beside the one it gets, and probed again only
      // when it has grown.
      fs::path working;
      std::uintmax_t probedSize = 0;
      const auto holdsAPicture = [&] {
        if (working.empty())
          for (const auto& entry : fs::directory_iterator(live.save / "Video"))
            if (entry.path().filename().string().rfind(".tqrec-", 0) == 0) working = entry.path();
        std::error_code gone;
        const std::uintmax_t size = working.empty() ? 0 : fs::file_size(working, gone);
        if (gone || size == probedSize) return false;
        probedSize = size;
        return DecodedFrames(working) >= 1;
      };
      EXPECT_TRUE(tqtest::PumpUntil(holdsAPicture, std::chrono::seconds(120)));
      constexpr std::uintmax_t kRoomLeft = 256 * 1024;
      std::optional<tqtest::FileSizeLimit> limit;
      if (disk.mounted()) {
        // Another file takes all but the room left.
        const fs::space_info space = fs::space(disk.path());
        const int filler = ::open((fs::path(disk.path()) / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(filler, 0);
        EXPECT_EQ(::posix_fallocate(filler, 0, static_cast<off_t>(space.available - kRoomLeft)), 0);
        ::close(filler);
      } else {
        limit.emplace(probedSize + kRoomLeft);
      }
      EXPECT_TRUE(tqtest::PumpUntil([&] { return !control.IsRecording(); }, std::chrono::seconds(60)));
      if (control.IsRecording()) live.Click("stop_record");
    }
    EXPECT_EQ(live.LastInStrip(), file.wstring());
    for (const auto& entry : fs::directory_iterator(live.save / "Video"))
      videoFolder.push_back(entry.path().filename().string());
  }
  // The system's reason for the refused write reaches the user.
  EXPECT_EQ(answer.Shown(), QStringLiteral("录像提前结束：%1。结束前录下的部分已保存。")
                                .arg(disk.mounted() ? QStringLiteral("磁盘空间不足")
                                                    : QStringLiteral("文件超过了文件系统允许的大小")));
  EXPECT_EQ(videoFolder, std::vector<std::string>{file.filename().string()});
  // How many more pictures fit depends on how fast the machine encodes
  // them; what fit must decode.
  EXPECT_GE(DecodedFrames(file), 1);
}

}  // namespace
}  // namespace scannertest
