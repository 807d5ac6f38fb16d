// Sound on its way into a recording: one 50 ms period of a microphone
// converted to the recorder's 44100 Hz stereo 16-bit, per source format,
// against copying the same bytes (the pass-through case costs nothing).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/recording/SoundConverter.h"

namespace {

// Period builds 50 ms of input as sampleRate / 20 frames of channels × bitsPerSample / 8 bytes
// each. For example, 48000 Hz stereo 16-bit gives 2400 × 2 × 2 = 9600 bytes. The bytes follow a
// sine around 127 with amplitude 100, so each one lies within 27..227.
std::vector<uint8_t> Period(const MikeFormat& format) {
  const size_t frames = static_cast<size_t>(format.sampleRate) / 20;
  std::vector<uint8_t> bytes(frames * format.channels * (format.bitsPerSample / 8));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(std::lround(127 + 100 * std::sin(i * 0.05)));
  return bytes;
}

void ConvertPeriod(benchmark::State& state, MikeFormat format) {
  const std::vector<uint8_t> bytes = Period(format);
  // The frame count is derived the same way as in Period, so Convert is told exactly the number of
  // frames the bytes hold.
  const auto frames = static_cast<uint32_t>(format.sampleRate / 20);
  scanner::SoundConverter converter;
  // Start runs once before the timed loop, so only Convert is measured.
  converter.Start(format);
  for (auto _ : state) {
    const int16_t* samples = nullptr;
    uint32_t out = 0;
    converter.Convert({bytes.data(), frames, format.channels, format.bitsPerSample}, &samples, &out);
    benchmark::DoNotOptimize(samples);
  }
  // Throughput counts input bytes, which makes each format comparable with CopyPeriod over the
  // same period.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void CopyPeriod(benchmark::State& state) {
  // This is the same 48000 Hz stereo 16-bit period as the stereo_48000 case, copied instead of
  // converted.
  const std::vector<uint8_t> bytes = Period({1, 48000, 2, 16});
  std::vector<uint8_t> copy(bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

BENCHMARK_CAPTURE(ConvertPeriod, stereo_44100_passthrough, MikeFormat{1, 44100, 2, 16});
BENCHMARK_CAPTURE(ConvertPeriod, mono_48000, MikeFormat{1, 48000, 1, 16});
BENCHMARK_CAPTURE(ConvertPeriod, stereo_48000, MikeFormat{1, 48000, 2, 16});
BENCHMARK_CAPTURE(ConvertPeriod, mono_8000_8bit, MikeFormat{1, 8000, 1, 8});
BENCHMARK(CopyPeriod);

}  // namespace

BENCHMARK_MAIN();
