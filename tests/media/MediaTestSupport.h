#pragma once
// Helpers of the media tests: the SDK for each test, voices and images
// filled with known contents, and what ffprobe says about a file (the
// programs started without a shell, so any file name reaches them as it is).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TqBase.h"

namespace mediatest {

class SdkTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(TqInitSdk(), TQ_OK); }
  void TearDown() override { TqDeinitSdk(); }
};

// Writes TqBase.ini with `text` where the SDK looks for it (before
// TqInitSdk).
void WriteSdkIni(const std::string& text);
// TqBase.ini with `text` while it lives; an empty one afterwards, so the
// settings of one test never reach another.
class ScopedSdkIni {
 public:
  explicit ScopedSdkIni(const std::string& text) { WriteSdkIni(text); }
  ~ScopedSdkIni() { WriteSdkIni(""); }
  ScopedSdkIni(const ScopedSdkIni&) = delete;
  ScopedSdkIni& operator=(const ScopedSdkIni&) = delete;
};

// An owned voice of 16-bit samples counting up from `first`.
TqVoice CountingVoice(uint32_t samplesPerChannel, int32_t channels, int16_t first = 0);
// An owned voice of a 440 Hz tone at a quarter of full scale, its phase
// going on from sample `from` of the tone (so that voices join up).
TqVoice ToneVoice(uint32_t samplesPerChannel, int32_t channels, int32_t sampleRate, uint64_t from);
// An owned 24-bit image of a colour gradient.
TqImage GradientImage(int32_t width, int32_t height, int seed = 0);
// An owned 24-bit image of noise, which no encoder squeezes below its rate.
TqImage NoiseImage(int32_t width, int32_t height, uint32_t seed);

// ffprobe's answers: the stream kinds in order ("video", "audio") and the
// container's duration in seconds (negative when it gives none).
std::vector<std::string> ProbeStreamKinds(const std::string& path);
double ProbeDuration(const std::string& path);
// "width x height" of the first video stream.
std::string ProbeVideoSize(const std::string& path);
// Frames of the first video stream that ffprobe decodes (-1 when none).
int ProbeVideoFrames(const std::string& path);
// Samples per channel of the first audio stream that ffprobe decodes.
int64_t DecodedSoundSamples(const std::string& path);
// The time line of the first audio (video) stream as ffprobe decodes it:
// the first frame's time, the end of the last (its time plus its samples,
// or plus `frameSeconds` for a picture), of the frames with a time, and the
// samples (pictures) decoded.
struct DecodedSpan {
  double start = -1;
  double end = -1;
  int64_t count = 0;
};
DecodedSpan DecodedSound(const std::string& path, int32_t sampleRate);
DecodedSpan DecodedPictures(const std::string& path, double frameSeconds);
// The loudness (root mean square, of full scale 32768) of the first audio
// stream decoded as a player plays it, sample after sample from its start,
// in windows of `windowSeconds`.
std::vector<double> SoundLevels(const std::string& path, double windowSeconds);
// The moments, in seconds from the start of the first audio stream decoded
// as a player plays it (sample after sample), where the sound turns loud
// (past 5% of full scale, in windows of 5 ms) after `quietSeconds` of quiet
// or at the start.
std::vector<double> SoundOnsets(const std::string& path, double quietSeconds);
// One decoding pass over a file with one video and one audio stream at
// most, for a table of many files: what the decoders report at error level
// (empty for a file that plays), the pictures decoded, the samples per
// channel of sound decoded and the container's duration (negative when it
// gives none); each as the separate functions above and below find it.
struct Examined {
  std::string errors;
  int pictures = 0;
  int64_t soundSamples = 0;
  double duration = -1;
};
Examined Examine(const std::string& path);

// What FFmpeg reports at error level while decoding the file's `streams`
// (an ffmpeg stream map; all of them by default): empty for a file that
// plays.
std::string DecodeErrors(const std::string& path, const std::string& streams = "0");

std::vector<uint8_t> ReadFileBytes(const std::string& path);
// Names of the entries of a folder, sorted.
std::vector<std::string> FolderEntries(const std::string& folder);

}  // namespace mediatest
