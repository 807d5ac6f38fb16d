/*
 * Runs ffprobe and ffmpeg as child programs and turns their text output into numbers the media
 * tests compare, next to builders of SDK voices and images with known contents. Every external
 * call goes through ReadProgram, which applies one timeout and an output cap, and records a test
 * failure when the program does not run to its end while still returning what it printed. The
 * per-frame readers chain DecodedFrames, which splits ffprobe's key=value output into one map per
 * frame, into SpanOf, which folds those maps into a start, an end and a count. SoundOnsets builds
 * on SoundLevels, which decodes to 4 kHz mono 16-bit PCM before measuring.
 */
#include "MediaTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Spawn.h"
#include "support/SdkPictures.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace mediatest {
namespace {

// Long enough for ffmpeg to decode a few seconds of 1080p on a busy machine.
constexpr int kProgramTimeoutMs = 120000;

// The default cap is 1 MiB; per-frame listings and raw PCM pass 16 or 64 MiB. The check is an
// EXPECT, not an ASSERT, so the caller still parses partial output and its own checks then fail on
// the numbers.
std::string ReadProgram(const std::vector<std::string>& argv, size_t outputLimit = 1 << 20) {
  const platform::ProgramResult result = platform::RunProgram(argv, outputLimit, kProgramTimeoutMs);
  EXPECT_TRUE(result.exited) << argv[0] << " did not run to its end";
  return result.output;
}

// With csv=p=0 each line holds only the requested values, separated by commas, with no section
// name.
std::string RunProbe(const std::string& entries, const std::string& path) {
  return ReadProgram({"ffprobe", "-v", "error", "-show_entries", entries, "-of", "csv=p=0", "file:" + path});
}

}  // namespace

// The stream is a temporary, so the file is closed and flushed before the function returns.
void WriteSdkIni(const std::string& text) {
  const std::string cfg = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Tq/Cfg";
  fs::create_directories(cfg);
  std::ofstream(cfg + "/TqBase.ini") << text;
}

// Samples are interleaved, samplesPerChannel times channels values in all, and value i is first
// plus 37 times i, so neighbouring bytes differ and a lost or reordered block shows up in a byte
// comparison.
TqVoice CountingVoice(uint32_t samplesPerChannel, int32_t channels, int16_t first) {
  TqVoice voice = nullptr;
  EXPECT_EQ(TqCreateVoice(samplesPerChannel, channels, 16, &voice), TQ_OK);
  unsigned char* bits = nullptr;
  TqGetVoiceBits(voice, &bits);
  auto* samples = reinterpret_cast<int16_t*>(bits);
  for (uint32_t i = 0; i < samplesPerChannel * static_cast<uint32_t>(channels); ++i)
    samples[i] = static_cast<int16_t>(first + static_cast<int16_t>(i * 37));
  return voice;
}

// Example: two 1024-sample voices at 48000 Hz join up when the second gets from = 1024, since its
// first phase is then 2π·440·1024/48000, where the first left off. Every channel of a frame gets
// the same value.
TqVoice ToneVoice(uint32_t samplesPerChannel, int32_t channels, int32_t sampleRate, uint64_t from) {
  TqVoice voice = nullptr;
  EXPECT_EQ(TqCreateVoice(samplesPerChannel, channels, 16, &voice), TQ_OK);
  unsigned char* bits = nullptr;
  TqGetVoiceBits(voice, &bits);
  auto* samples = reinterpret_cast<int16_t*>(bits);
  for (uint32_t i = 0; i < samplesPerChannel; ++i) {
    const double phase = 2 * M_PI * 440.0 * static_cast<double>(from + i) / sampleRate;
    for (int32_t c = 0; c < channels; ++c)
      samples[i * static_cast<uint32_t>(channels) + static_cast<uint32_t>(c)] =
          static_cast<int16_t>(8192 * std::sin(phase));
  }
  return voice;
}

// Byte 0 grows by 4 per column and wraps every 64 columns, byte 1 does the same per row, and byte
// 2 is fixed per image; the seed shifts bytes 0 and 2.
TqImage GradientImage(int32_t width, int32_t height, int seed) {
  return tqtest::FilledImage(width, height, TQ_IMAGE_COLOR, [&](unsigned char* row, int32_t y, int32_t) {
    for (int32_t x = 0; x < width; ++x) {
      unsigned char* pixel = row + static_cast<size_t>(x) * 3;
      pixel[0] = static_cast<unsigned char>(x * 4 + seed);
      pixel[1] = static_cast<unsigned char>(y * 4);
      pixel[2] = static_cast<unsigned char>(128 + seed * 8);
    }
  });
}

TqImage NoiseImage(int32_t width, int32_t height, uint32_t seed) {
  return tqtest::FilledImage(width, height, TQ_IMAGE_COLOR, [&](unsigned char* row, int32_t, int32_t rowBytes) {
    // The seed is captured by reference, so the multiply-add sequence runs on from row to row,
    // padding up to rowBytes included; each byte is the top 8 bits of the state after a step.
    for (int32_t i = 0; i < rowBytes; ++i) row[i] = static_cast<unsigned char>((seed = seed * 1103515245 + 12345) >> 24);
  });
}

std::vector<std::string> ProbeStreamKinds(const std::string& path) {
  std::istringstream lines(RunProbe("stream=codec_type", path));
  std::vector<std::string> kinds;
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) kinds.push_back(line.substr(0, line.find(',')));
  return kinds;
}

double ProbeDuration(const std::string& path) {
  const std::string text = RunProbe("format=duration", path);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // For empty output or "N/A", strtod converts nothing and end stays at the start, which is
  // reported as -1.
  return end == text.c_str() ? -1.0 : value;
}

std::string ProbeVideoSize(const std::string& path) {
  std::string text = RunProbe("stream=width,height", path);
  // Only the first output line is kept; e.g. "1920,1080" becomes "1920 x 1080", and text without a
  // comma comes back unchanged.
  text = text.substr(0, text.find('\n'));
  const size_t comma = text.find(',');
  return comma == std::string::npos ? text : text.substr(0, comma) + " x " + text.substr(comma + 1);
}

int ProbeVideoFrames(const std::string& path) {
  // -count_frames makes ffprobe decode the stream and count its frames instead of trusting the
  // container header.
  const std::string text = ReadProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                       "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", "file:" + path});
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  return end == text.c_str() ? -1 : static_cast<int>(value);
}

int64_t DecodedSoundSamples(const std::string& path) {
  std::istringstream lines(ReadProgram({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                        "frame=nb_samples", "-of", "csv=p=0", "file:" + path}));
  int64_t samples = 0;
  // One nb_samples line per decoded audio frame; a line that is not a number adds 0.
  for (std::string line; std::getline(lines, line);) samples += std::strtoll(line.c_str(), nullptr, 10);
  return samples;
}

namespace {

// Each decoded frame of stream `which` as its `key=value` lines.
std::vector<std::map<std::string, std::string>> DecodedFrames(const std::string& path, const std::string& which,
                                                              const std::string& entries) {
  // default=nw=1 prints each field as key=value on its own line with no section wrappers, so frame
  // boundaries are not marked.
  std::istringstream lines(ReadProgram({"ffprobe", "-v", "error", "-select_streams", which, "-show_entries",
                                        "frame=" + entries, "-of", "default=nw=1", "file:" + path},
                                       16 << 20));
  std::vector<std::map<std::string, std::string>> frames;
  const std::string first = entries.substr(0, entries.find(','));
  for (std::string line; std::getline(lines, line);) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    // A repeated key starts a new frame: best_effort_timestamp_time=0.000000, nb_samples=1024,
    // best_effort_timestamp_time=0.021333 gives two maps.
    if (frames.empty() || frames.back().count(key)) frames.emplace_back();
    frames.back()[key] = line.substr(equals + 1);
  }
  return frames;
}

// Every frame adds to the count, but only frames with a time other than "N/A" move start and end;
// with none, both stay at -1. Start is the smallest time and end the largest time plus length, so
// out-of-order frames still give the outer bounds.
DecodedSpan SpanOf(const std::vector<std::map<std::string, std::string>>& frames,
                   const std::function<double(const std::map<std::string, std::string>&)>& length,
                   const std::function<int64_t(const std::map<std::string, std::string>&)>& count) {
  DecodedSpan span;
  bool any = false;
  for (const auto& frame : frames) {
    span.count += count(frame);
    const auto time = frame.find("best_effort_timestamp_time");
    if (time == frame.end() || time->second == "N/A") continue;
    const double at = std::strtod(time->second.c_str(), nullptr);
    span.start = any ? std::min(span.start, at) : at;
    span.end = std::max(span.end, at + length(frame));
    any = true;
  }
  return span;
}

}  // namespace

DecodedSpan DecodedSound(const std::string& path, int32_t sampleRate) {
  const auto samples = [](const std::map<std::string, std::string>& frame) {
    const auto n = frame.find("nb_samples");
    return n == frame.end() ? int64_t{0} : std::strtoll(n->second.c_str(), nullptr, 10);
  };
  return SpanOf(DecodedFrames(path, "a:0", "best_effort_timestamp_time,nb_samples"),
                [&](const auto& frame) { return static_cast<double>(samples(frame)) / sampleRate; }, samples);
}

DecodedSpan DecodedPictures(const std::string& path, double frameSeconds) {
  return SpanOf(DecodedFrames(path, "v:0", "best_effort_timestamp_time"), [&](const auto&) { return frameSeconds; },
                [](const auto&) { return int64_t{1}; });
}

std::vector<double> SoundLevels(const std::string& path, double windowSeconds) {
  constexpr int kRate = 4000;
  const std::string pcm = ReadProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", "file:" + path, "-map", "0:a:0",
                                       "-ac", "1", "-ar", std::to_string(kRate), "-f", "s16le", "-"},
                                      16 << 20);
  // At 4000 samples per second a 0.005 s window holds 20 samples; a final partial window is
  // dropped.
  const size_t window = static_cast<size_t>(windowSeconds * kRate);
  std::vector<double> levels;
  const size_t samples = pcm.size() / 2;
  for (size_t at = 0; at + window <= samples; at += window) {
    double sum = 0;
    for (size_t i = at; i < at + window; ++i) {
      int16_t sample = 0;
      std::memcpy(&sample, pcm.data() + i * 2, 2);
      sum += static_cast<double>(sample) * sample;
    }
    // Dividing by 32768 makes a full-scale square wave measure 1.0 and silence 0.
    levels.push_back(std::sqrt(sum / static_cast<double>(window)) / 32768.0);
  }
  return levels;
}

std::vector<double> SoundOnsets(const std::string& path, double quietSeconds) {
  constexpr double kWindowSeconds = 0.005, kLoud = 0.05;
  const std::vector<double> levels = SoundLevels(path, kWindowSeconds);
  // Rounded to the nearest window: 0.1 s gives 0.1 / 0.005 + 0.5 = 20.5, so 20 windows.
  const size_t quietWindows = static_cast<size_t>(quietSeconds / kWindowSeconds + 0.5);
  std::vector<double> onsets;
  // Starting at the threshold makes a sound loud from the first window an onset at 0 s.
  size_t quiet = quietWindows;
  for (size_t window = 0; window < levels.size(); ++window) {
    if (levels[window] <= kLoud) {
      ++quiet;
      continue;
    }
    // A loud window resets the quiet count, so a sound that stays loud gives one onset, and a dip
    // shorter than quietSeconds gives none.
    if (quiet >= quietWindows) onsets.push_back(static_cast<double>(window) * kWindowSeconds);
    quiet = 0;
  }
  return onsets;
}

std::string DecodeErrors(const std::string& path, const std::string& streams) {
  // FFmpeg reports on standard error, which the program runner drops: a
  // shell hands it over, the path and streams reaching ffmpeg as arguments
  // of their own.
  return ReadProgram({"sh", "-c", "exec ffmpeg -nostdin -v error -i \"file:$1\" -map \"$2\" -f null - 2>&1", "sh",
                      path, streams});
}

Examined Examine(const std::string& path) {
  // ffprobe's reports go through a filter that marks them, its answers
  // straight on: a line per decoded frame ("video", "audio,<samples>"), then
  // the duration.
  std::istringstream lines(ReadProgram(
      {"sh", "-c",
       "{ ffprobe -v error -show_entries frame=media_type,nb_samples:format=duration -of csv=p=0 \"file:$1\" "
       "2>&1 1>&3 | sed 's/^/error: /'; } 3>&1",
       "sh", path},
      64 << 20));
  Examined examined;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("error: ", 0) == 0) {
      examined.errors += line.substr(7) + "\n";
    } else if (line == "video" || line == "video,") {
      ++examined.pictures;
    } else if (line.rfind("audio,", 0) == 0) {
      examined.soundSamples += std::strtoll(line.c_str() + 6, nullptr, 10);
    } else if (!line.empty()) {
      char* end = nullptr;
      const double value = std::strtod(line.c_str(), &end);
      // The only bare-number line is the duration; a line that parses partly or not at all is kept
      // as an error.
      if (end != line.c_str() && *end == '\0') examined.duration = value;
      else examined.errors += line + "\n";
    }
  }
  return examined;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  // directory_iterator gives no set order and skips "." and ".."; sorting makes comparisons
  // repeatable.
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace mediatest
