// The recorder on the system's FFmpeg: time stamps by an injected clock,
// the sound carry, the containers as ffprobe reads them, and failures that
// leave no file behind.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "MediaTestSupport.h"
#include "capture/recorder/MediaManager.h"
#include "capture/recorder/Recorder.h"
#include "support/AsNobody.h"
#include "support/FileSizeLimit.h"
#include "support/OtherUserWatch.h"
#include "support/ReplacedFiles.h"
#include "support/SmallDisk.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;
using mediatest::FolderEntries;

namespace {

constexpr uint64_t kMs = 1000000;

class RecorderTest : public mediatest::SdkTest {
 protected:
  void SetUp() override {
    mediatest::SdkTest::SetUp();
    ASSERT_EQ(TqCreateMediaMgr(0, &manager), TQ_OK);
    folder = tqtest::TestDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(folder);
  }
  void TearDown() override {
    if (manager) {
      EXPECT_EQ(TqDestroyMediaMgr(manager), TQ_OK);
    }
    mediatest::SdkTest::TearDown();
  }

  TqRecorder Create(const std::string& name, const RecorderVideoParams* video, const RecorderAudioParams* audio,
                    TqResult expected = TQ_OK) {
    TqRecorder recorder = nullptr;
    const std::string narrow = Path(name);
    const std::wstring path(narrow.begin(), narrow.end());
    EXPECT_EQ(TqCreateRecorder(manager, path.c_str(), video, audio, &recorder), expected) << name;
    return recorder;
  }
  std::string Path(const std::string& name) const { return folder + "/" + name; }

  // Writes `seconds` of frames at the video rate and of sound, interleaved
  // as a camera and a microphone would deliver them, the clock starting at
  // `fromNs`.
  void Record(TqRecorder recorder, const RecorderVideoParams& video, const RecorderAudioParams& audio, int seconds,
              uint64_t fromNs = 0) {
    const int frames = seconds * video.frameRate;
    const uint32_t samplesPerFrame = static_cast<uint32_t>(audio.sampleRate / video.frameRate);
    for (int i = 0; i < frames; ++i) {
      now = fromNs + static_cast<uint64_t>(i) * 1000 * kMs / video.frameRate + 7 * kMs;
      TqImage image = mediatest::GradientImage(video.width, video.height, i);
      EXPECT_EQ(TqWriteImageToRecorder(recorder, image), TQ_OK) << i;
      TqDestroyImage(image);
      TqVoice voice = mediatest::CountingVoice(samplesPerFrame, audio.channels, static_cast<int16_t>(i));
      EXPECT_EQ(TqWriteVoiceToRecorder(recorder, voice), TQ_OK) << i;
      TqDestroyVoice(voice);
    }
  }

  TqMediaMgr manager = nullptr;
  std::string folder;
  std::atomic<uint64_t> now{0};
  tq::capture::ScopedRecorderClock clock{[this] { return now.load(); }};
};

const RecorderVideoParams kVideo{400000, 10, 64, 48, TQ_IMAGE_COLOR};
const RecorderAudioParams kAudio{64000, 44100, 2, 16};

TEST_F(RecorderTest, FramesAreStampedByElapsedTimeAndThinned) {
  TqRecorder recorder = Create("stamps.avi", &kVideo, nullptr);
  ASSERT_NE(recorder, nullptr);
  struct Step {
    uint64_t atMs;
    TqResult result;
    int64_t nextStamp;
  };
  // The first frame is stamped 0 however late it comes; then elapsed
  // seconds x 10, rounded half up: 40 ms is too early, 60 ms is stamp 1,
  // 260 ms is stamp 3 (stamp 2 is skipped), 280 ms rounds to 3 again.
  const Step steps[] = {{5000, TQ_OK, 1}, {5040, TQ_E_FAILED, 1}, {5060, TQ_OK, 2},
                        {5260, TQ_OK, 4}, {5280, TQ_E_FAILED, 4}, {5349, TQ_E_FAILED, 4},
                        {5350, TQ_OK, 5}};
  TqImage image = mediatest::GradientImage(64, 48);
  for (const Step& step : steps) {
    now = step.atMs * kMs;
    EXPECT_EQ(TqWriteImageToRecorder(recorder, image), step.result) << step.atMs;
    EXPECT_EQ(recorder->video.nextStamp, step.nextStamp) << step.atMs;
  }
  TqDestroyImage(image);
  EXPECT_EQ(TqDestroyRecorder(recorder), TQ_OK);
}

TEST_F(RecorderTest, ImagesAreCheckedBeforeTheyTakeAStamp) {
  TqRecorder recorder = Create("images.mp4", &kVideo, nullptr);
  ASSERT_NE(recorder, nullptr);
  TqImage grey = nullptr, narrow = mediatest::GradientImage(64, 48), larger = mediatest::GradientImage(80, 60);
  ASSERT_EQ(TqCreateImage(64, 48, TQ_IMAGE_GRAY, &grey), TQ_OK);
  const ImageROI narrowRoi{0, 0, 63, 48}, exactRoi{10, 5, 74, 53};
  ASSERT_EQ(TqSetImageROI(narrow, &narrowRoi), TQ_OK);
  ASSERT_EQ(TqSetImageROI(larger, &exactRoi), TQ_OK);
  EXPECT_EQ(TqWriteImageToRecorder(recorder, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqWriteImageToRecorder(recorder, grey), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqWriteImageToRecorder(recorder, narrow), TQ_E_BAD_ARGUMENT);
  EXPECT_FALSE(recorder->video.started);
  // A larger image whose region has the configured size is recorded.
  EXPECT_EQ(TqWriteImageToRecorder(recorder, larger), TQ_OK);
  EXPECT_EQ(recorder->video.nextStamp, 1);
  // No audio stream was asked for.
  TqVoice voice = mediatest::CountingVoice(100, 2);
  EXPECT_EQ(TqWriteVoiceToRecorder(recorder, voice), TQ_E_FAILED);
  TqDestroyVoice(voice);
  for (TqImage image : {grey, narrow, larger}) TqDestroyImage(image);
  EXPECT_EQ(TqDestroyRecorder(recorder), TQ_OK);
  EXPECT_EQ(mediatest::ProbeStreamKinds(Path("images.mp4")), std::vector<std::string>{"video"});
}

TEST_F(RecorderTest, SoundShortOfAnEncoderFrameIsCarriedToTheNextVoice) {
  // An MPEG program stream's audio encoder takes frames of 1152 samples.
  TqRecorder recorder = Create("carry.mpg", nullptr, &kAudio);
  ASSERT_NE(recorder, nullptr);
  ASSERT_EQ(recorder->audioFrameSamples, 1152);
  struct Step {
    uint32_t samples;
    int32_t carried;
    int64_t nextStamp;
  };
  const Step steps[] = {{1000, 1000, 0}, {1000, 848, 1152}, {3000, 392, 4608}, {760, 0, 5760}};
  for (const Step& step : steps) {
    // Each voice comes as its last sample is taken.
    now = now + step.samples * 1000 * kMs / 44100;
    TqVoice voice = mediatest::CountingVoice(step.samples, 2);
    EXPECT_EQ(TqWriteVoiceToRecorder(recorder, voice), TQ_OK);
    TqDestroyVoice(voice);
    EXPECT_EQ(recorder->carryCount, step.carried) << step.samples;
    EXPECT_EQ(recorder->audio.nextStamp, step.nextStamp) << step.samples;
  }
  TqVoice mono = mediatest::CountingVoice(100, 1), eightBit = nullptr;
  ASSERT_EQ(TqCreateVoice(100, 2, 8, &eightBit), TQ_OK);
  EXPECT_EQ(TqWriteVoiceToRecorder(recorder, mono), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqWriteVoiceToRecorder(recorder, eightBit), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqWriteVoiceToRecorder(recorder, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(recorder->carryCount, 0);
  TqDestroyVoice(mono);
  TqDestroyVoice(eightBit);
  // No video stream was asked for.
  TqImage image = mediatest::GradientImage(64, 48);
  EXPECT_EQ(TqWriteImageToRecorder(recorder, image), TQ_E_FAILED);
  TqDestroyImage(image);
  EXPECT_EQ(TqDestroyRecorder(recorder), TQ_OK);
}

TEST_F(RecorderTest, ContainersHoldBothStreamsForTheRecordedTime) {
  for (const char* name : {"clip.avi", "clip.mp4", "clip.mkv", "clip.wmv", "clip.flv", "clip.unknownext"}) {
    SCOPED_TRACE(name);
    TqRecorder recorder = Create(name, &kVideo, &kAudio);
    ASSERT_NE(recorder, nullptr);
    EXPECT_TRUE(recorder->hasVideo);
    EXPECT_TRUE(recorder->hasAudio);
    Record(recorder, kVideo, kAudio, 2);
    EXPECT_EQ(TqDestroyRecorder(recorder), TQ_OK);
    std::vector<std::string> kinds = mediatest::ProbeStreamKinds(Path(name));
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::string>{"audio", "video"}));
    EXPECT_NEAR(mediatest::ProbeDuration(Path(name)), 2.0, 0.3);
  }
  // Nothing but the finished files remains in the folder.
  EXPECT_EQ(FolderEntries(folder).size(), 6u);
}

// The longest time span that the packets of one stream waiting for the
// other cover.
double WaitingSeconds(const TqRecorderRec& recorder) {
  double longest = 0;
  for (const tq::capture::RecorderStream* s : {&recorder.video, &recorder.audio}) {
    if (s->waiting.empty()) continue;
    const int64_t span = s->waiting.back()->dts + s->waiting.back()->duration - s->waiting.front()->dts;
    longest = std::max(longest, span * av_q2d(s->stream->time_base));
  }
  return longest;
}

TEST_F(RecorderTest, APausedStreamLosesNothing) {
  // Cameras and microphones stop and start (a cable, a driver, a busy
  // viewer): whatever comes before, during and after a pause of any length
  // is in the file at its time, while what waits in memory for the paused
  // stream stays within a couple of seconds (five for the sound, whose
  // blocks may be seconds long). A pause at the start is a stream that
  // begins late.
  struct Case {
    bool picturesPause;  // else the sound
    int before;          // seconds of both streams before the pause
    int pause;
  };
  const Case cases[] = {{true, 2, 10},  {true, 2, 31},  {true, 2, 60}, {true, 0, 31},
                        {false, 2, 10}, {false, 2, 31}, {false, 2, 60}, {false, 0, 31}};
  constexpr int kAfter = 2;
  const int stepsPerSecond = kVideo.frameRate;
  const uint32_t samplesPerStep = static_cast<uint32_t>(kAudio.sampleRate / stepsPerSecond);
  for (const Case& c : cases) {
    for (const std::string extension : {"avi", "mp4", "mkv", "wmv", "flv", "mpg"}) {
      // An MPEG program stream lists no streams ahead: a reader finds one
      // that begins half a minute in only when it probes that far.
      if (extension == "mpg" && c.before == 0) continue;
      const std::string name = std::string(c.picturesPause ? "pictures" : "sound") + std::to_string(c.before) +
                               "-" + std::to_string(c.pause) + "." + extension;
      SCOPED_TRACE(name);
      TqRecorder recorder = Create(name, &kVideo, &kAudio);
      ASSERT_NE(recorder, nullptr);
      int pictures = 0;
      double waitingLate = 0;
      const int steps = (c.before + c.pause + kAfter) * stepsPerSecond;
      for (int step = 0; step < steps; ++step) {
        now = 1000 * kMs + static_cast<uint64_t>(step) * 1000 * kMs / stepsPerSecond;
        const bool paused = step >= c.before * stepsPerSecond && step < (c.before + c.pause) * stepsPerSecond;
        if (!(paused && c.picturesPause)) {
          TqImage image = mediatest::GradientImage(kVideo.width, kVideo.height, step);
          EXPECT_EQ(TqWriteImageToRecorder(recorder, image), TQ_OK) << step;
          TqDestroyImage(image);
          ++pictures;
        }
        if (!(paused && !c.picturesPause)) {
          TqVoice voice = mediatest::CountingVoice(samplesPerStep, kAudio.channels, static_cast<int16_t>(step));
          EXPECT_EQ(TqWriteVoiceToRecorder(recorder, voice), TQ_OK) << step;
          TqDestroyVoice(voice);
        }
        // Once the pause is noticed, what waits no longer grows with it.
        if (paused && step >= (c.before + 5) * stepsPerSecond)
          waitingLate = std::max(waitingLate, WaitingSeconds(*recorder));
      }
      EXPECT_LE(waitingLate, c.picturesPause ? 2.5 : 5.5);
      EXPECT_EQ(TqDestroyRecorder(recorder), TQ_OK);
      const mediatest::Examined file = mediatest::Examine(Path(name));
      EXPECT_EQ(file.errors, "");
      EXPECT_EQ(file.pictures, pictures);
      // Every sample given and silence where the microphone paused, give or
      // take the encoders' frames of priming and padding.
      EXPECT_NEAR(file.soundSamples, int64_t{steps} * samplesPerStep, 0.15 * kAudio.sampleRate);
      EXPECT_NEAR(file.duration, c.before + c.pause + kAfter, 0.5);
    }
  }
}

// A microphone that keeps to its own rate: a block of kBlockMs comes every
// `everyMs` for `onMs`, then none for `offMs` (0: never pausing).
struct Microphone {
  const char* what;
  int everyMs;
  int onMs;
  int offMs;
};

// Each microphone is a test of its own, so that the three minutes of
// recording run side by side.
struct RecorderSoundTest : RecorderTest, ::testing::WithParamInterface<Microphone> {};

TEST_P(RecorderSoundTest, SoundStaysWithItsPicturesHoweverTheMicrophoneDelivers) {
  // A minute of pictures at their rate with a microphone that keeps to its
  // own: one that pauses 0.8 s after each second, one that delivers 100 ms
  // of sound every 200 ms, one that delivers it every 50 ms. Each block is
  // the sound of the moment before it is handed over. In every container
  // the sound covers the pictures' time within a block, at its time (where
  // the microphone paused the file holds silence), every picture is there,
  // nothing is refused, and what waits in memory stays within a couple of
  // seconds.
  const Microphone mic = GetParam();
  constexpr int kSeconds = 60, kStepMs = 50, kBlockMs = 100;
  constexpr double kBlock = kBlockMs / 1000.0;
  // What the encoders add at either end of the sound: a frame or two of
  // priming and padding.
  constexpr double kEncoderEnds = 0.05;
  const uint32_t blockSamples = static_cast<uint32_t>(kAudio.sampleRate * kBlockMs / 1000);
  for (const std::string extension : {"avi", "mp4", "mkv", "wmv", "flv", "mpg"}) {
    const std::string name = std::string(mic.what) + "." + extension;
    SCOPED_TRACE(name);
    TqRecorder recorder = Create(name, &kVideo, &kAudio);
    ASSERT_NE(recorder, nullptr);
    int pictures = 0;
    uint64_t toneAt = 0;
    double waitingMost = 0;
    for (int t = 0; t < kSeconds * 1000; t += kStepMs) {
      now = 1000 * kMs + static_cast<uint64_t>(t) * kMs;
      if (t % (1000 / kVideo.frameRate) == 0) {
        TqImage image = mediatest::GradientImage(kVideo.width, kVideo.height, t / 100);
        EXPECT_EQ(TqWriteImageToRecorder(recorder, image), TQ_OK) << t;
        TqDestroyImage(image);
        ++pictures;
      }
      const bool sounding = mic.offMs == 0 || t % (mic.onMs + mic.offMs) < mic.onMs;
      if (sounding && t % mic.everyMs == 0) {
        TqVoice voice = mediatest::ToneVoice(blockSamples, kAudio.channels, kAudio.sampleRate, toneAt);
        toneAt += blockSamples;
        EXPECT_EQ(TqWriteVoiceToRecorder(recorder, voice), TQ_OK) << t;
        TqDestroyVoice(voice);
      }
      waitingMost = std::max(waitingMost, WaitingSeconds(*recorder));
    }
    EXPECT_LE(waitingMost, 2.5);
    EXPECT_EQ(TqDestroyRecorder(recorder), TQ_OK);
    const std::string path = Path(name);
    EXPECT_EQ(mediatest::DecodeErrors(path), "");
    const double frameSeconds = 1.0 / kVideo.frameRate;
    const mediatest::DecodedSpan seen = mediatest::DecodedPictures(path, frameSeconds);
    const mediatest::DecodedSpan heard = mediatest::DecodedSound(path, kAudio.sampleRate);
    EXPECT_EQ(seen.count, pictures);
    // (AVI shifts all pictures but the first by one frame: the
    // container's own offset, against the sound's first packet before 0.)
    EXPECT_NEAR(seen.end - seen.start, kSeconds, 1.5 * frameSeconds);
    EXPECT_NEAR(heard.end, seen.end, kBlock + kEncoderEnds);
    // Sample after sample, as a player that goes by the samples alone
    // (AVI keeps no times for sound) plays it.
    const double soundSeconds = static_cast<double>(heard.count) / kAudio.sampleRate;
    EXPECT_NEAR(soundSeconds, seen.end - seen.start, kBlock + 2 * kEncoderEnds);
    if (mic.offMs == 0) continue;
    // The tone where the microphone gave it, silence where it paused
    // (away from the edges by more than a block).
    const std::vector<double> levels = mediatest::SoundLevels(path, kBlock);
    EXPECT_GE(levels.size(), static_cast<size_t>(kSeconds * 10 - 2));
    const int period = (mic.onMs + mic.offMs) / kBlockMs, on = mic.onMs / kBlockMs;
    std::string misplaced;
    for (size_t window = 0; window + 1 < levels.size(); ++window) {
      const int inPeriod = static_cast<int>(window) % period;
      const bool tone = inPeriod >= 2 && inPeriod < on - 2, silence = inPeriod >= on + 2 && inPeriod < period - 2;
      if ((tone && levels[window] < 0.1) || (silence && levels[window] > 0.01))
        misplaced += " " + std::to_string(window * kBlockMs) + " ms";
    }
    EXPECT_EQ(misplaced.substr(0, 200), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Microphones, RecorderSoundTest,
                         ::testing::Values(Microphone{"pausing", 100, 1000, 800}, Microphone{"slow", 200, 0, 0},
                                           Microphone{"fast", 50, 0, 0}),
                         [](const ::testing::TestParamInfo<Microphone>& info) { return std::string(info.param.what); });

// A microphone that hands its sound over in blocks of one length, each as
// its last sample is taken. With `stall`, it hands nothing over for ten
// seconds and then all of that time's sound at once, as its blocks, before
// going on as before.
struct SoundBlocks {
  const char* what;
  int blockMs;
  bool stall;
};

void PrintTo(const SoundBlocks& blocks, std::ostream* out) { *out << blocks.what; }

// The sound of a microphone from its sample `from` on: a marker, 0.1 s of
// tone, at the start of every half second of its own time, silence between.
TqVoice MarkedVoice(uint32_t samplesPerChannel, int32_t channels, int32_t sampleRate, uint64_t from) {
  TqVoice voice = mediatest::ToneVoice(samplesPerChannel, channels, sampleRate, from);
  unsigned char* bits = nullptr;
  TqGetVoiceBits(voice, &bits);
  auto* samples = reinterpret_cast<int16_t*>(bits);
  const uint64_t period = static_cast<uint64_t>(sampleRate) / 2, marker = static_cast<uint64_t>(sampleRate) / 10;
  for (uint32_t i = 0; i < samplesPerChannel; ++i)
    if ((from + i) % period >= marker)
      std::fill_n(samples + static_cast<size_t>(i) * static_cast<size_t>(channels), channels, int16_t{0});
  return voice;
}

// Each block length is a test of its own, so that they run side by side.
struct RecorderBlockTest : RecorderTest, ::testing::WithParamInterface<SoundBlocks> {
  void SetUp() override {
    mediatest::WriteSdkIni("[Sdk]\nLogName=Description\nLogPathName=" + LogPath() + "\n");
    RecorderTest::SetUp();
  }
  void TearDown() override {
    RecorderTest::TearDown();
    mediatest::WriteSdkIni("");
  }
  static std::string LogPath() { return tqtest::TestDir() + "/sdk.log"; }
};

TEST_P(RecorderBlockTest, EachBlockOfSoundLandsAtItsTime) {
  // Pictures at their rate from the recording's start, and a microphone
  // whose first block begins with them. Whatever the length of its blocks,
  // each marker of its sound (so the start of each block of half a second
  // or longer) is heard at its time, as a player plays the sound sample
  // after sample; every write returns 0 and the file plays. After a stall,
  // the backlog handed over at once comes faster than time passes: the
  // stall's time is already past, so its sound is dropped, the SDK log says
  // how much, the file holds silence there and the sound after the backlog
  // is at its time again. (The stall begins between two markers, so that
  // the backlog's first blocks, kept as the sound of the moment they come,
  // hold none.)
  const SoundBlocks blocks = GetParam();
  constexpr int kStepMs = 10, kStallFromMs = 2250, kStallMs = 10000;
  constexpr double kOnTime = 0.05;
  const int seconds = blocks.stall ? 16 : 12;
  const uint32_t blockSamples = static_cast<uint32_t>(kAudio.sampleRate * blocks.blockMs / 1000);
  std::vector<double> expected;
  for (int marker = 0; marker * 500 + 100 <= seconds * 1000; ++marker) {
    const int atMs = marker * 500;
    if (!blocks.stall || atMs < kStallFromMs || atMs >= kStallFromMs + kStallMs) expected.push_back(atMs / 1000.0);
  }
  for (const std::string extension : {"mp4", "mkv", "avi"}) {
    const std::string name = std::string(blocks.what) + "." + extension;
    SCOPED_TRACE(name);
    TqRecorder recorder = Create(name, &kVideo, &kAudio);
    ASSERT_NE(recorder, nullptr);
    uint64_t handed = 0;  // samples handed over
    for (int t = 0; t <= seconds * 1000; t += kStepMs) {
      now = 1000 * kMs + static_cast<uint64_t>(t) * kMs;
      if (t < seconds * 1000 && t % (1000 / kVideo.frameRate) == 0) {
        TqImage image = mediatest::GradientImage(kVideo.width, kVideo.height, t / 100);
        EXPECT_EQ(TqWriteImageToRecorder(recorder, image), TQ_OK) << t;
        TqDestroyImage(image);
      }
      if (blocks.stall && t > kStallFromMs && t < kStallFromMs + kStallMs) continue;
      const uint64_t taken = static_cast<uint64_t>(kAudio.sampleRate) * static_cast<uint64_t>(t) / 1000;
      while (handed + blockSamples <= taken) {
        TqVoice voice = MarkedVoice(blockSamples, kAudio.channels, kAudio.sampleRate, handed);
        EXPECT_EQ(TqWriteVoiceToRecorder(recorder, voice), TQ_OK) << t;
        TqDestroyVoice(voice);
        handed += blockSamples;
      }
    }
    EXPECT_EQ(TqDestroyRecorder(recorder), TQ_OK);
    const std::string path = Path(name);
    EXPECT_EQ(mediatest::DecodeErrors(path), "");
    const std::vector<double> heard = mediatest::SoundOnsets(path, 0.2);
    std::string misplaced;
    for (size_t i = 0; i < std::max(heard.size(), expected.size()); ++i) {
      if (i < heard.size() && i < expected.size() && std::abs(heard[i] - expected[i]) <= kOnTime) continue;
      misplaced += " [" + (i < expected.size() ? std::to_string(expected[i]).substr(0, 5) : "none") + " s heard at " +
                   (i < heard.size() ? std::to_string(heard[i]).substr(0, 5) : "none") + " s]";
    }
    EXPECT_EQ(misplaced.substr(0, 300), "");
  }
  // What was dropped, one line for each recording.
  const std::vector<uint8_t> bytes = mediatest::ReadFileBytes(LogPath());
  const std::string log(bytes.begin(), bytes.end());
  std::vector<double> dropped;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("] Recorder: ");
    if (at != std::string::npos && line.find(" of sound dropped at ") != std::string::npos)
      dropped.push_back(std::strtod(line.c_str() + at + std::strlen("] Recorder: "), nullptr));
  }
  if (!blocks.stall) {
    EXPECT_EQ(dropped, std::vector<double>{}) << log;
  } else {
    ASSERT_EQ(dropped.size(), 3u) << log;
    // All of the backlog but its first blocks, and the sound that came
    // after them up to its time.
    for (double seconds : dropped) EXPECT_NEAR(seconds, kStallMs / 1000.0 - 0.1, 0.1) << log;
  }
}

INSTANTIATE_TEST_SUITE_P(
    BlockLengths, RecorderBlockTest,
    ::testing::Values(SoundBlocks{"blocks10ms", 10, false}, SoundBlocks{"blocks500ms", 500, false},
                      SoundBlocks{"blocks1s", 1000, false}, SoundBlocks{"blocks1500ms", 1500, false},
                      SoundBlocks{"blocks2s", 2000, false}, SoundBlocks{"blocks3s", 3000, false},
                      SoundBlocks{"backlogAfterStall", 50, true}),
    [](const ::testing::TestParamInfo<SoundBlocks>& info) { return std::string(info.param.what); });

TEST_F(RecorderTest, PicturesWaitingForAStuckSoundWriterAreBoundedAndTold) {
  // A microphone's writer that stays inside the recorder (here another
  // thread holds the sound's encode lock for five seconds) holds the
  // pictures back ever longer: past their bound a picture is refused with
  // 7, and only then. Once the sound comes again, every picture accepted is
  // in the file and the sound covers their time.
  TqRecorder recorder = Create("stuck.avi", &kVideo, &kAudio);
  ASSERT_NE(recorder, nullptr);
  recorder->waitingBound = 64 * 1024;
  constexpr int kSteps = 150, kStuckFrom = 50, kStuckTo = 100;
  std::atomic<bool> held{false}, release{false};
  std::thread holder;
  int accepted = 0, refusedWhileStuck = 0, refusedOtherwise = 0;
  for (int step = 0; step < kSteps; ++step) {
    now = 1000 * kMs + static_cast<uint64_t>(step) * 100 * kMs;
    if (step == kStuckFrom) {
      holder = std::thread([&] {
        std::lock_guard<std::mutex> lock(recorder->audioLock);
        held = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!release && std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      });
      while (!held) std::this_thread::yield();
    }
    if (step == kStuckTo) {
      release = true;
      holder.join();
    }
    const bool stuck = step >= kStuckFrom && step < kStuckTo;
    TqImage image = mediatest::NoiseImage(kVideo.width, kVideo.height, static_cast<uint32_t>(step + 1));
    const TqResult result = TqWriteImageToRecorder(recorder, image);
    TqDestroyImage(image);
    EXPECT_TRUE(result == TQ_OK || result == TQ_E_NO_MEMORY) << result;
    if (result == TQ_OK) ++accepted;
    else (stuck ? refusedWhileStuck : refusedOtherwise)++;
    if (stuck) continue;
    TqVoice voice = mediatest::CountingVoice(4410, kAudio.channels, static_cast<int16_t>(step));
    EXPECT_EQ(TqWriteVoiceToRecorder(recorder, voice), TQ_OK) << step;
    TqDestroyVoice(voice);
  }
  EXPECT_GT(refusedWhileStuck, 0);
  EXPECT_EQ(refusedOtherwise, 0);
  EXPECT_EQ(TqDestroyRecorder(recorder), TQ_OK);
  const std::string path = Path("stuck.avi");
  EXPECT_EQ(mediatest::DecodeErrors(path), "");
  EXPECT_EQ(mediatest::ProbeVideoFrames(path), accepted);
  EXPECT_NEAR(mediatest::DecodedSoundSamples(path), int64_t{kSteps} * 4410, 0.15 * kAudio.sampleRate);
}

TEST_F(RecorderTest, ImagesAndSoundFromTwoThreadsAtOnce) {
  TqRecorder recorder = Create("threads.mkv", &kVideo, &kAudio);
  ASSERT_NE(recorder, nullptr);
  // Each writer keeps within one step of the other, as a camera and a
  // microphone do in real time: a second with no sound would be a pause.
  std::atomic<int> imagesWritten{0}, voicesWritten{0};
  const auto waitFor = [](const std::atomic<int>& count, int atLeast) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (count < atLeast && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  };
  std::thread images([&] {
    for (int i = 0; i < 20; ++i) {
      waitFor(voicesWritten, i);
      now = static_cast<uint64_t>(i) * 100 * kMs;
      TqImage image = mediatest::GradientImage(64, 48, i);
      EXPECT_EQ(TqWriteImageToRecorder(recorder, image), TQ_OK);
      TqDestroyImage(image);
      ++imagesWritten;
    }
  });
  std::thread sound([&] {
    for (int i = 0; i < 20; ++i) {
      waitFor(imagesWritten, i);
      TqVoice voice = mediatest::CountingVoice(4410, 2, static_cast<int16_t>(i));
      EXPECT_EQ(TqWriteVoiceToRecorder(recorder, voice), TQ_OK);
      TqDestroyVoice(voice);
      ++voicesWritten;
    }
  });
  images.join();
  sound.join();
  EXPECT_EQ(TqDestroyRecorder(recorder), TQ_OK);
  EXPECT_EQ(mediatest::ProbeStreamKinds(Path("threads.mkv")), (std::vector<std::string>{"video", "audio"}));
  EXPECT_NEAR(mediatest::ProbeDuration(Path("threads.mkv")), 2.0, 0.3);
}

TEST_F(RecorderTest, PausesInRealTimeFromTwoThreadsLoseNothing) {
  // The real clock and a thread for each stream, as a program records: the
  // microphone's writer drains the encoder of the paused camera, again and
  // again, while the camera's writer may come back at any moment.
  tq::capture::ScopedRecorderClock realTime{[] {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  }};
  TqRecorder recorder = Create("realtime.mp4", &kVideo, &kAudio);
  ASSERT_NE(recorder, nullptr);
  constexpr int kPictures = 24, kPauseEvery = 6;
  std::atomic<bool> picturesDone{false};
  const auto began = std::chrono::steady_clock::now();
  std::thread camera([&] {
    for (int i = 0; i < kPictures; ++i) {
      if (i > 0 && i % kPauseEvery == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1300));
      TqImage image = mediatest::GradientImage(kVideo.width, kVideo.height, i);
      EXPECT_EQ(TqWriteImageToRecorder(recorder, image), TQ_OK) << i;
      TqDestroyImage(image);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    picturesDone = true;
  });
  int64_t samples = 0;
  for (int16_t block = 0; !picturesDone; ++block) {
    constexpr uint32_t kBlock = 2205;  // 50 ms
    TqVoice voice = mediatest::CountingVoice(kBlock, kAudio.channels, block);
    EXPECT_EQ(TqWriteVoiceToRecorder(recorder, voice), TQ_OK);
    TqDestroyVoice(voice);
    samples += kBlock;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  camera.join();
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  EXPECT_EQ(TqDestroyRecorder(recorder), TQ_OK);
  const std::string path = Path("realtime.mp4");
  EXPECT_EQ(mediatest::DecodeErrors(path), "");
  EXPECT_EQ(mediatest::ProbeVideoFrames(path), kPictures);
  // Every sample given; where the writes came late (a busy machine) the
  // sound holds silence, never more than the time it was recorded in.
  const int64_t decoded = mediatest::DecodedSoundSamples(path);
  EXPECT_GE(decoded, samples - 0.15 * kAudio.sampleRate);
  EXPECT_LE(decoded, (elapsed + 0.15) * kAudio.sampleRate);
}

TEST_F(RecorderTest, OddFrameSizesRecord) {
  for (const char* name : {"odd.mp4", "odd.mkv", "odd.avi"}) {
    SCOPED_TRACE(name);
    const RecorderVideoParams odd{400000, 15, 63, 47, TQ_IMAGE_COLOR};
    TqRecorder recorder = Create(name, &odd, &kAudio);
    ASSERT_NE(recorder, nullptr);
    ASSERT_TRUE(recorder->hasVideo);
    Record(recorder, odd, kAudio, 1);
    EXPECT_EQ(TqDestroyRecorder(recorder), TQ_OK);
    EXPECT_EQ(mediatest::ProbeStreamKinds(Path(name)), (std::vector<std::string>{"video", "audio"}));
    EXPECT_EQ(mediatest::ProbeVideoSize(Path(name)), "62 x 46");
  }
}

TEST_F(RecorderTest, OnlySoundForAContainerWithVideo) {
  TqRecorder recorder = Create("sound.mp4", nullptr, &kAudio);
  ASSERT_NE(recorder, nullptr);
  TqImage image = mediatest::GradientImage(64, 48);
  EXPECT_EQ(TqWriteImageToRecorder(recorder, image), TQ_E_FAILED);
  TqDestroyImage(image);
  TqVoice voice = mediatest::CountingVoice(44100, 2);
  EXPECT_EQ(TqWriteVoiceToRecorder(recorder, voice), TQ_OK);
  TqDestroyVoice(voice);
  EXPECT_EQ(TqDestroyRecorder(recorder), TQ_OK);
  EXPECT_EQ(mediatest::ProbeStreamKinds(Path("sound.mp4")), std::vector<std::string>{"audio"});
}

TEST_F(RecorderTest, FailedOpeningsLeaveNoFileAndKeepAnExistingOne) {
  const std::string existing = Path("kept.mp4");
  std::ofstream(existing) << "the user's own file";
  const std::wstring keptPath(existing.begin(), existing.end());
  const RecorderVideoParams noVideo{400000, 10, 64, 48, 2};  // grey: no video stream
  const RecorderAudioParams noAudio{64000, 44100, 3, 16};
  struct Case {
    const char* what;
    std::wstring path;
    const RecorderVideoParams* video;
    const RecorderAudioParams* audio;
    TqResult expected;
  };
  const std::wstring missing = keptPath.substr(0, keptPath.rfind(L'/')) + L"/missing/clip.mp4";
  // A folder where the file should go is refused before anything is encoded.
  fs::create_directory(Path("taken.mp4"));
  const std::wstring taken = keptPath.substr(0, keptPath.rfind(L'/')) + L"/taken.mp4";
  const Case cases[] = {
      {"no parameters", keptPath, nullptr, nullptr, TQ_E_BAD_ARGUMENT},
      {"unusable parameters", keptPath, &noVideo, &noAudio, TQ_E_BAD_ARGUMENT},
      {"missing folder", missing, &kVideo, &kAudio, TQ_E_IO},
      {"a folder", taken, &kVideo, &kAudio, TQ_E_IO},
  };
  for (const Case& c : cases) {
    TqRecorder recorder = nullptr;
    EXPECT_EQ(TqCreateRecorder(manager, c.path.c_str(), c.video, c.audio, &recorder), c.expected) << c.what;
    EXPECT_EQ(recorder, nullptr);
  }
  TqRecorder recorder = nullptr;
  EXPECT_EQ(TqCreateRecorder(manager, nullptr, &kVideo, &kAudio, &recorder), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqCreateRecorder(manager, keptPath.c_str(), &kVideo, &kAudio, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"kept.mp4", "taken.mp4"}));
  EXPECT_TRUE(fs::is_empty(Path("taken.mp4")));
  const std::vector<uint8_t> kept = mediatest::ReadFileBytes(existing);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "the user's own file");
}

using tqtest::FileSizeLimit;

TEST_F(RecorderTest, NoRoomForTheHeaderLeavesNoFileAndKeepsAnExistingOne) {
  const std::string existing = Path("full.avi");
  std::ofstream(existing) << "the user's own file";
  const std::wstring path(existing.begin(), existing.end());
  {
    FileSizeLimit limit(0);
    TqRecorder recorder = nullptr;
    EXPECT_EQ(TqCreateRecorder(manager, path.c_str(), &kVideo, &kAudio, &recorder), TQ_E_IO);
    EXPECT_EQ(recorder, nullptr);
  }
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"full.avi"});
  const std::vector<uint8_t> kept = mediatest::ReadFileBytes(existing);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "the user's own file");
}

// A disk that fills during the recording. The write whose packet finds no
// room reports 15, and every later one; the destroy reports 15 too. The
// file is then finished as any other: it decodes without a single error,
// its container gives its duration, and it holds every picture accepted
// before (encoders that hold pictures back - one for MPEG-1, the look-ahead
// of H.264 in MP4 and MKV - may have some left that then found no room),
// or there is no file at all when not one picture found room. The room reserved for the trailer is
// given back.
TEST_F(RecorderTest, AFullDiskEndsTheRecordingWithAFinishedFile) {
  struct Disk {
    const char* what;
    size_t bytes;
    RecorderVideoParams video;
    int maxPictures;
    bool fileKept;  // room for a picture beside the header and the trailer's room
  };
  const Disk disks[] = {
      {"80 KB", 80 * 1024, {2000000, 10, 320, 240, TQ_IMAGE_COLOR}, 30, false},
      {"300 KB", 300 * 1024, {2000000, 10, 320, 240, TQ_IMAGE_COLOR}, 30, true},
      {"a few seconds of 1080p", 6 * 1024 * 1024, {8000000, 10, 1920, 1080, TQ_IMAGE_COLOR}, 100, true},
  };
  struct Container {
    const char* extension;
    bool everyAcceptedPicture;
  };
  const Container containers[] = {{"avi", true},  {"mp4", false}, {"mkv", false},
                                  {"wmv", true},  {"flv", true},  {"mpg", false}};
  for (const Disk& disk : disks) {
    for (const Container& container : containers) {
      const std::string name = std::string("cut.") + container.extension;
      SCOPED_TRACE(name + " on " + disk.what);
      tqtest::SmallDisk small(disk.bytes);
      std::optional<FileSizeLimit> limit;
      std::string where = small.path();
      if (!small.mounted()) {
        // The process's file size limit stands in for the disk's end.
        where = Path(std::string("limited-") + container.extension + "-" + std::to_string(disk.bytes));
        fs::create_directories(where);
      }
      const std::string path = where + "/" + name;
      const std::wstring widePath(path.begin(), path.end());
      int accepted = 0, reason = 0;
      {
        if (!small.mounted()) limit.emplace(disk.bytes);
        TqRecorder recorder = nullptr;
        ASSERT_EQ(TqCreateRecorder(manager, widePath.c_str(), &disk.video, &kAudio, &recorder), TQ_OK);
        const RecorderVideoParams& v = disk.video;
        TqResult result = TQ_OK;
        for (int i = 0; i < disk.maxPictures && result == TQ_OK; ++i) {
          now = static_cast<uint64_t>(i) * 1000 * kMs / v.frameRate;
          TqImage image = mediatest::NoiseImage(v.width, v.height, static_cast<uint32_t>(i + 1));
          TqVoice voice = mediatest::CountingVoice(44100 / v.frameRate, 2, static_cast<int16_t>(i * 101));
          errno = 0;
          result = TqWriteImageToRecorder(recorder, image);
          if (result == TQ_OK) {
            ++accepted;
            result = TqWriteVoiceToRecorder(recorder, voice);
          }
          if (result == TQ_E_IO) {
            reason = errno;
            now = now + 1000 * kMs / v.frameRate;
            EXPECT_EQ(TqWriteImageToRecorder(recorder, image), TQ_E_IO);
            EXPECT_EQ(TqWriteVoiceToRecorder(recorder, voice), TQ_E_IO);
          }
          TqDestroyImage(image);
          TqDestroyVoice(voice);
        }
        // The encoders' held-back pictures may meet the full disk only as
        // they are flushed.
        errno = 0;
        EXPECT_EQ(TqDestroyRecorder(recorder), TQ_E_IO);
        if (reason == 0) reason = errno;
        // The system's reason, as a refused write gives it.
        EXPECT_EQ(reason, small.mounted() ? ENOSPC : EFBIG);
        limit.reset();
      }
      const std::vector<std::string> entries = FolderEntries(where);
      if (entries.empty()) {
        EXPECT_FALSE(disk.fileKept) << accepted << " accepted";
        continue;
      }
      ASSERT_EQ(entries, std::vector<std::string>{name});
      EXPECT_EQ(mediatest::DecodeErrors(path), "");
      std::vector<std::string> kinds = mediatest::ProbeStreamKinds(path);
      std::sort(kinds.begin(), kinds.end());
      EXPECT_EQ(kinds, (std::vector<std::string>{"audio", "video"}));
      const int frames = mediatest::ProbeVideoFrames(path);
      EXPECT_GE(frames, 1);
      if (container.everyAcceptedPicture) {
        EXPECT_EQ(frames, accepted);
      } else {
        EXPECT_LE(frames, accepted);
      }
      // The duration the container gives (the trailer's index and header
      // for AVI, WMV and MKV) covers the pictures it holds.
      const double seconds = mediatest::ProbeDuration(path);
      EXPECT_GE(seconds, (frames - 1.0) / disk.video.frameRate) << frames << " pictures";
      EXPECT_LE(seconds, (accepted + 2.0) / disk.video.frameRate) << accepted << " accepted";
      if (name == "cut.avi") {
        const std::vector<uint8_t> bytes = mediatest::ReadFileBytes(path);
        EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("idx1"), std::string::npos) << "no index";
      }
      struct stat info {};
      ASSERT_EQ(::stat(path.c_str(), &info), 0);
      EXPECT_LE(info.st_blocks * 512, (info.st_size + 4095) / 4096 * 4096) << "reserved room kept";
    }
  }
}

// The working file is named so that it fits wherever the final name does,
// and files get the permission bits and the refusal of every file the SDK
// writes.
TEST_F(RecorderTest, NamesAndPermissionsFollowTheFileRules) {
  // A name as long as a folder entry may be.
  const std::string longest = std::string(251, 'r') + ".mkv";
  TqRecorder recorder = Create(longest, &kVideo, &kAudio);
  ASSERT_NE(recorder, nullptr);
  Record(recorder, kVideo, kAudio, 1);
  EXPECT_EQ(TqDestroyRecorder(recorder), TQ_OK);
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{longest});
  EXPECT_EQ(mediatest::ProbeStreamKinds(Path(longest)), (std::vector<std::string>{"video", "audio"}));

  // A folder anyone may write in: only the files' own modes decide.
  const std::string shared = Path("shared");
  ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(tqtest::TestDir().c_str(), 0755), 0);
  auto modeOf = [](const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
  };
  auto record = [&](const std::string& path) {
    const std::wstring wide(path.begin(), path.end());
    TqRecorder made = nullptr;
    const TqResult created = TqCreateRecorder(manager, wide.c_str(), &kVideo, nullptr, &made);
    if (created != TQ_OK) return created;
    TqImage image = mediatest::GradientImage(kVideo.width, kVideo.height);
    EXPECT_EQ(TqWriteImageToRecorder(made, image), TQ_OK);
    TqDestroyImage(image);
    return TqDestroyRecorder(made);
  };
  struct NewFile {
    mode_t umask;
    mode_t mode;
  };
  const std::string fresh = shared + "/new.avi";
  for (const NewFile& c : {NewFile{022, 0644}, NewFile{027, 0640}}) {
    const mode_t saved = ::umask(c.umask);
    EXPECT_EQ(record(fresh), TQ_OK);
    ::umask(saved);
    EXPECT_EQ(modeOf(fresh), c.mode) << std::oct << c.umask;
    fs::remove(fresh);
  }
  // A file replaced keeps its bits.
  const std::string existing = shared + "/existing.avi";
  std::ofstream(existing) << "old";
  ASSERT_EQ(::chmod(existing.c_str(), 0604), 0);
  EXPECT_EQ(record(existing), TQ_OK);
  EXPECT_EQ(modeOf(existing), 0604u);
  EXPECT_EQ(mediatest::ProbeStreamKinds(existing), std::vector<std::string>{"video"});
  // A file the caller may not write is refused and stays as it was.
  std::ofstream(existing, std::ios::trunc) << "old";
  ASSERT_EQ(::chmod(existing.c_str(), 0444), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(::chown(existing.c_str(), 65534, 65534), 0);
    tqtest::AsNobody nobody;
    ASSERT_TRUE(nobody.Active());
    EXPECT_EQ(record(existing), TQ_E_IO);
  } else {
    EXPECT_EQ(record(existing), TQ_E_IO);
  }
  const std::vector<uint8_t> kept = mediatest::ReadFileBytes(existing);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "old");
  EXPECT_EQ(modeOf(existing), 0444u);
  EXPECT_EQ(FolderEntries(shared), std::vector<std::string>{"existing.avi"});
}

// What a saved file meets on a real machine (links, owners, ACLs,
// attributes, a folder's default ACL, no /proc, a long path, a FIFO, device,
// socket or folder in its place, another user's file, a planted link, a
// lease), for a
// recording: its working file gets the same treatment as any saved file.
TEST_F(RecorderTest, ARecordingKeepsWhatAReplacedFileWasAndGetsWhatTheFolderGives) {
  for (const std::string extension : {".avi", ".mp4", ".mkv", ".wmv", ".flv", ".mpg"}) {
    SCOPED_TRACE(extension);
    const tqtest::FileWriterUnderTest writer{extension, "old", [&](const std::string& path) {
      const std::wstring wide(path.begin(), path.end());
      TqRecorder made = nullptr;
      if (TqCreateRecorder(manager, wide.c_str(), &kVideo, nullptr, &made) != TQ_OK) return false;
      TqImage image = mediatest::GradientImage(kVideo.width, kVideo.height);
      const bool written = TqWriteImageToRecorder(made, image) == TQ_OK;
      TqDestroyImage(image);
      return TqDestroyRecorder(made) == TQ_OK && written;
    }};
    tqtest::CheckReplacedFiles(folder + "/conditions" + extension, writer);
  }
}

// Another user watching the folder is told of the working file the moment
// it exists, and finds it closed to them while the recording is made, even
// where the finished file will be theirs to read.
TEST_F(RecorderTest, AnotherUserCannotOpenARecordingWhileItIsMade) {
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  tqtest::OtherUserWatch watch(folder, "");
  if (!watch.Started()) GTEST_SKIP() << "watching as another user needs root";
  const mode_t saved = ::umask(022);
  TqRecorder recorder = Create("watched.mkv", &kVideo, &kAudio);
  ::umask(saved);
  ASSERT_NE(recorder, nullptr);
  Record(recorder, kVideo, kAudio, 1);
  const tqtest::OtherUserWatch::Seen seen = watch.Stop();
  EXPECT_EQ(TqDestroyRecorder(recorder), TQ_OK);
  EXPECT_EQ(seen.created, 1) << "the working file";
  EXPECT_EQ(seen.opened, 0);
  struct stat info {};
  ASSERT_EQ(::stat(Path("watched.mkv").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u) << "finished, the file is as open as the umask lets it be";
}

TEST_F(RecorderTest, ARecorderKeepsTheLibrariesLoadedUntilItIsDestroyed) {
  TqMediaMgr second = nullptr;
  ASSERT_EQ(TqCreateMediaMgr(0, &second), TQ_OK);
  EXPECT_EQ(second, manager);
  EXPECT_EQ(TqCreateMediaMgr(1, &second), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqCreateMediaMgr(0, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqDestroyMediaMgr(second), TQ_OK);
  TqRecorder recorder = Create("kept-loaded.mkv", &kVideo, &kAudio);
  ASSERT_NE(recorder, nullptr);
  EXPECT_EQ(TqDestroyMediaMgr(manager), TQ_OK);
  manager = nullptr;
  EXPECT_EQ(tq::capture::TheMediaManager().count, 1);
  Record(recorder, kVideo, kAudio, 1);
  EXPECT_EQ(TqDestroyRecorder(recorder), TQ_OK);
  EXPECT_EQ(tq::capture::TheMediaManager().count, 0);
  EXPECT_EQ(mediatest::ProbeStreamKinds(Path("kept-loaded.mkv")), (std::vector<std::string>{"video", "audio"}));
}

// Standard error goes to a file while this lives.
class CapturedStandardError {
 public:
  explicit CapturedStandardError(const std::string& path) : path_(path) {
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(file, 2);
    ::close(file);
  }
  ~CapturedStandardError() { Restore(); }
  std::string Restore() {
    if (saved_ >= 0) {
      std::fflush(stderr);
      ::dup2(saved_, 2);
      ::close(saved_);
      saved_ = -1;
    }
    const std::vector<uint8_t> bytes = mediatest::ReadFileBytes(path_);
    return std::string(bytes.begin(), bytes.end());
  }

 private:
  std::string path_;
  int saved_ = -1;
};

TEST(RecorderLog, FfmpegSpeaksOnlyThroughTheSdkLogFromWarningsUp) {
  const std::string log = tqtest::TestDir() + "/ffmpeg-sdk.log";
  const mediatest::ScopedSdkIni ini("[Sdk]\nLogName=Description\nLogPathName=" + log + "\n");
  ASSERT_EQ(TqInitSdk(), TQ_OK);
  TqMediaMgr manager = nullptr;
  ASSERT_EQ(TqCreateMediaMgr(0, &manager), TQ_OK);
  CapturedStandardError captured(tqtest::TestDir() + "/ffmpeg-stderr.txt");
  // The MP4 video encoder reports its settings and statistics at
  // information level when it opens and closes.
  const std::string path = tqtest::TestDir() + "/quiet.mp4";
  const std::wstring widePath(path.begin(), path.end());
  TqRecorder recorder = nullptr;
  ASSERT_EQ(TqCreateRecorder(manager, widePath.c_str(), &kVideo, &kAudio, &recorder), TQ_OK);
  TqImage image = mediatest::GradientImage(64, 48);
  EXPECT_EQ(TqWriteImageToRecorder(recorder, image), TQ_OK);
  TqDestroyImage(image);
  EXPECT_EQ(TqDestroyRecorder(recorder), TQ_OK);
  // FFmpeg's own messages, through its logging function.
  void* util = dlopen(tq::capture::kFfmpegLibraryFiles[2], RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(util, nullptr);
  auto avLog = reinterpret_cast<void (*)(void*, int, const char*, ...)>(dlsym(util, "av_log"));
  ASSERT_NE(avLog, nullptr);
  avLog(nullptr, AV_LOG_ERROR, "an error %d\n", 7);
  avLog(nullptr, AV_LOG_WARNING, "a warning\n");
  avLog(nullptr, AV_LOG_INFO, "some information\n");
  dlclose(util);
  EXPECT_EQ(captured.Restore(), "");
  EXPECT_EQ(TqDestroyMediaMgr(manager), TQ_OK);
  TqDeinitSdk();
  const std::vector<uint8_t> bytes = mediatest::ReadFileBytes(log);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("[Description] FFmpeg: an error 7\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[Description] FFmpeg: a warning\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("some information"), std::string::npos) << text;
  EXPECT_EQ(text.find("libx264"), std::string::npos) << text;
}

TEST(MediaManagerLibraries, AFolderWithoutTheLibrariesGives18AndTheLogSaysWhich) {
  const std::string empty = tqtest::TestDir() + "/nolibs/";
  const std::string log = tqtest::TestDir() + "/sdk.log";
  fs::create_directories(empty);
  fs::remove(log);
  const mediatest::ScopedSdkIni ini("[Sdk]\nLogName=Description\nLogPathName=" + log + "\n[MediaMgr]\nLibPath=" +
                                    empty + "\n");
  ASSERT_EQ(TqInitSdk(), TQ_OK);
  TqMediaMgr manager = nullptr;
  EXPECT_EQ(TqCreateMediaMgr(0, &manager), TQ_E_NO_LIBRARY);
  EXPECT_EQ(manager, nullptr);
  EXPECT_EQ(tq::capture::TheMediaManager().count, 0);
  EXPECT_FALSE(tq::capture::TheMediaManager().libraries[0].IsOpen());
  TqDeinitSdk();
  const std::vector<uint8_t> bytes = mediatest::ReadFileBytes(log);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("[Description] cannot load " + empty + "libavformat.so.59"), std::string::npos) << text;
}

}  // namespace
