#include "MediaTestSupport.h"

#include <algorithm>
#include <cstdio>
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

std::string ReadProgram(const std::vector<std::string>& argv) {
  const platform::ProgramResult result = platform::RunProgram(argv, 1 << 20, kProgramTimeoutMs);
  EXPECT_TRUE(result.exited) << argv[0] << " did not run to its end";
  return result.output;
}

std::string RunProbe(const std::string& entries, const std::string& path) {
  return ReadProgram({"ffprobe", "-v", "error", "-show_entries", entries, "-of", "csv=p=0", "file:" + path});
}

}  // namespace

void WriteSdkIni(const std::string& text) {
  const std::string cfg = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Tq/Cfg";
  fs::create_directories(cfg);
  std::ofstream(cfg + "/TqBase.ini") << text;
}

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
  return end == text.c_str() ? -1.0 : value;
}

std::string ProbeVideoSize(const std::string& path) {
  std::string text = RunProbe("stream=width,height", path);
  text = text.substr(0, text.find('\n'));
  const size_t comma = text.find(',');
  return comma == std::string::npos ? text : text.substr(0, comma) + " x " + text.substr(comma + 1);
}

int ProbeVideoFrames(const std::string& path) {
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
  for (std::string line; std::getline(lines, line);) samples += std::strtoll(line.c_str(), nullptr, 10);
  return samples;
}

std::string DecodeErrors(const std::string& path, const std::string& streams) {
  // FFmpeg reports on standard error, which the program runner drops: a
  // shell hands it over, the path and streams reaching ffmpeg as arguments
  // of their own.
  return ReadProgram({"sh", "-c", "exec ffmpeg -nostdin -v error -i \"file:$1\" -map \"$2\" -f null - 2>&1", "sh",
                      path, streams});
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace mediatest
