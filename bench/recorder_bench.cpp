// Recording 1920x1080 at 30 fps with sound, against ffmpeg doing the same
// from the same raw frames: bench/compare.sh times `record` and `frames`
// piped into ffmpeg alike, as whole processes. Frames are 30 moving pictures used
// in turn; the recorder's clock is stepped one frame time per frame, so no
// frame is dropped and nothing waits.
//   recorder_bench frames <count>        raw BGR frames, top row first, to stdout
//   recorder_bench audio <file> <sec>    44.1 kHz stereo 16-bit PCM
//   recorder_bench record <file> <sec>   records; prints the seconds the
//                                        recording itself took
//   recorder_bench pause <file> pictures|sound <sec>
//                                        records with one stream paused for
//                                        <sec>; prints the memory it took
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TqBase.h"
#include "capture/recorder/Recorder.h"
#include "capture/recorder/RecorderClock.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kRate = 30, kDistinctFrames = 30;
constexpr int kSampleRate = 44100, kChannels = 2;
// As the application sets it for this size and rate at its default quality.
constexpr int32_t kVideoBitRate = static_cast<int32_t>(uint32_t{kWidth} * kHeight * 24 * kRate / 554);
constexpr int32_t kAudioBitRate = 64000;

// A picture that moves from frame to frame: bands and a bright square.
std::vector<uint8_t> Picture(int index) {
  std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = pixels.data() + static_cast<size_t>(y) * kWidth * 3;
    for (int x = 0; x < kWidth; ++x) {
      row[x * 3 + 0] = static_cast<uint8_t>((x + index * 8) / 4);
      row[x * 3 + 1] = static_cast<uint8_t>((y * 2 + index * 3) / 5);
      row[x * 3 + 2] = static_cast<uint8_t>(((x ^ y) + index * 5) & 0xff);
    }
  }
  const int left = 100 + index * 40, top = 200 + index * 10;
  for (int y = top; y < top + 200; ++y)
    std::memset(pixels.data() + (static_cast<size_t>(y) * kWidth + left) * 3, 240, 200 * 3);
  return pixels;
}

std::vector<int16_t> Sound(int seconds) {
  std::vector<int16_t> samples(static_cast<size_t>(kSampleRate) * seconds * kChannels);
  for (size_t i = 0; i < samples.size() / kChannels; ++i)
    for (int c = 0; c < kChannels; ++c)
      samples[i * kChannels + c] = static_cast<int16_t>(3000 * std::sin(2 * M_PI * (440 + 220 * c) * i / kSampleRate));
  return samples;
}

int Frames(int count) {
  std::vector<std::vector<uint8_t>> pictures;
  for (int i = 0; i < kDistinctFrames; ++i) pictures.push_back(Picture(i));
  for (int i = 0; i < count; ++i) {
    const std::vector<uint8_t>& picture = pictures[static_cast<size_t>(i % kDistinctFrames)];
    if (std::fwrite(picture.data(), 1, picture.size(), stdout) != picture.size()) return 1;
  }
  return 0;
}

int Audio(const char* path, int seconds) {
  const std::vector<int16_t> samples = Sound(seconds);
  FILE* file = std::fopen(path, "wb");
  if (!file) return 1;
  std::fwrite(samples.data(), sizeof(int16_t), samples.size(), file);
  return std::fclose(file) == 0 ? 0 : 1;
}

// Bytes of memory the process holds now.
int64_t ResidentBytes() {
  long pages = 0, resident = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

// The SDK, the moving pictures and `seconds` of sound in one voice per
// frame, freed when it goes.
struct Takes {
  bool ready = false;
  std::vector<TqImage> images;
  std::vector<TqVoice> voices;
  std::vector<int16_t> sound;
  TqMediaMgr manager = nullptr;

  explicit Takes(int seconds) : sound(Sound(seconds)) {
    if (TqInitSdk() != TQ_OK) return;
    for (int i = 0; i < kDistinctFrames; ++i) {
      const std::vector<uint8_t> picture = Picture(i);
      TqImage image = nullptr;
      if (TqCreateImage(kWidth, kHeight, TQ_IMAGE_COLOR, &image) != TQ_OK) return;
      unsigned char* bits = nullptr;
      int32_t stride = 0;
      TqGetImageBits(image, &bits);
      TqGetImageWidthStep(image, &stride);
      // Images keep their rows bottom-up.
      for (int y = 0; y < kHeight; ++y)
        std::memcpy(bits + static_cast<size_t>(kHeight - 1 - y) * stride,
                    picture.data() + static_cast<size_t>(y) * kWidth * 3, kWidth * 3);
      images.push_back(image);
    }
    const uint32_t samplesPerFrame = kSampleRate / kRate;
    for (int i = 0; i < seconds * kRate; ++i) {
      TqVoice voice = nullptr;
      TqCreateVoiceWithRawData(sound.data() + static_cast<size_t>(i) * samplesPerFrame * kChannels, samplesPerFrame,
                               kChannels, 16, &voice);
      voices.push_back(voice);
    }
    ready = TqCreateMediaMgr(0, &manager) == TQ_OK;
  }
  ~Takes() {
    for (TqVoice voice : voices) TqDestroyVoice(voice);
    for (TqImage image : images) TqDestroyImage(image);
    if (manager) TqDestroyMediaMgr(manager);
    TqDeinitSdk();
  }

  TqRecorder Open(const char* path) const {
    const RecorderVideoParams video{kVideoBitRate, kRate, kWidth, kHeight, TQ_IMAGE_COLOR};
    const RecorderAudioParams audio{kAudioBitRate, kSampleRate, kChannels, 16};
    const std::string name = path;
    const std::wstring wide(name.begin(), name.end());
    TqRecorder recorder = nullptr;
    return TqCreateRecorder(manager, wide.c_str(), &video, &audio, &recorder) == TQ_OK ? recorder : nullptr;
  }
  // Frame `i`: its picture and, unless left out, its sound.
  bool Write(TqRecorder recorder, int i, bool picture, bool voice) const {
    if (picture && TqWriteImageToRecorder(recorder, images[static_cast<size_t>(i % kDistinctFrames)]) != TQ_OK)
      return false;
    return !voice || TqWriteVoiceToRecorder(recorder, voices[static_cast<size_t>(i)]) == TQ_OK;
  }
};

int Record(const char* path, int seconds) {
  const Takes takes(seconds);
  if (!takes.ready) return 1;
  uint64_t now = 0;
  tq::capture::ScopedRecorderClock clock([&now] { return now; });
  const auto start = std::chrono::steady_clock::now();
  TqRecorder recorder = takes.Open(path);
  if (!recorder) return 1;
  for (int i = 0; i < seconds * kRate; ++i) {
    now = static_cast<uint64_t>(i) * 1000000000ull / kRate;
    if (!takes.Write(recorder, i, true, true)) return 1;
  }
  if (TqDestroyRecorder(recorder) != TQ_OK) return 1;
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.3f\n", took);
  return 0;
}

// Five seconds of both streams, `seconds` with the pictures or the sound
// paused, five seconds of both, on the recorder's clock: how much more
// memory the process holds during the pause than as it began, and the
// most that the packets waiting for the paused stream came to.
int Pause(const char* path, const std::string& paused, int seconds) {
  constexpr int kAround = 5;
  const Takes takes(2 * kAround + seconds);
  if (!takes.ready || (paused != "pictures" && paused != "sound")) return 1;
  uint64_t now = 0;
  tq::capture::ScopedRecorderClock clock([&now] { return now; });
  TqRecorder recorder = takes.Open(path);
  if (!recorder) return 1;
  int64_t atPause = 0, peak = 0, waiting = 0;
  for (int i = 0; i < (2 * kAround + seconds) * kRate; ++i) {
    now = static_cast<uint64_t>(i) * 1000000000ull / kRate;
    const bool inPause = i >= kAround * kRate && i < (kAround + seconds) * kRate;
    if (i == kAround * kRate) atPause = ResidentBytes();
    if (!takes.Write(recorder, i, !(inPause && paused == "pictures"), !(inPause && paused == "sound"))) return 1;
    if (inPause) {
      peak = std::max(peak, ResidentBytes());
      waiting = std::max(waiting, recorder->video.waitingBytes + recorder->audio.waitingBytes);
    }
  }
  if (TqDestroyRecorder(recorder) != TQ_OK) return 1;
  std::printf("%s paused %d s: memory at the pause %.1f MB, at most %.1f MB more during it; packets waiting at most %.2f MB\n",
              paused.c_str(), seconds, atPause / 1e6, (peak - atPause) / 1e6, waiting / 1e6);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "frames" && argc == 3) return Frames(std::atoi(argv[2]));
  if (mode == "audio" && argc == 4) return Audio(argv[2], std::atoi(argv[3]));
  if (mode == "record" && argc == 4) return Record(argv[2], std::atoi(argv[3]));
  if (mode == "pause" && argc == 5) return Pause(argv[2], argv[3], std::atoi(argv[4]));
  if (mode == "bitrate") return std::printf("%d\n", kVideoBitRate) < 0;
  std::fprintf(stderr, "usage: recorder_bench frames <count> | audio <file> <seconds> | record <file> <seconds> | pause <file> pictures|sound <seconds>\n");
  return 2;
}
