/*
 * Produces an audio capture port that makes a quiet sine tone instead of reading a device. Frames
 * become available only as steady-clock time passes after Start. Supports accepts any usable PCM
 * format unless an environment variable limits it to one. Start stores the format and resets the
 * clock and the frame count. Read waits until the requested frames are due or its timeout runs
 * out, then writes interleaved samples. Each sample's time comes from the running frame count, so
 * the tone stays continuous from one Read to the next.
 */
#include "capture/audio/VirtualMicrophone.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

namespace tq::capture {
namespace {

constexpr double kToneHz = 440.0;
constexpr double kAmplitude = 0.03;  // of full scale: audible, never loud

// Tests stand in for a microphone that captures one format only (mono, or
// 48 kHz, as many headsets do) with TQ_VIRTUAL_MIKE_FORMAT="rate/channels/bits".
std::optional<PcmFormat> OnlyFormat() {
  // A value that does not parse as three unsigned numbers, or that names an unusable format, means
  // no limit; for example "48000/1/16" allows only 48 kHz mono 16-bit.
  const char* value = std::getenv("TQ_VIRTUAL_MIKE_FORMAT");
  PcmFormat format;
  if (!value || std::sscanf(value, "%u/%u/%u", &format.rate, &format.channels, &format.bits) != 3 ||
      !IsUsablePcm(format))
    return std::nullopt;
  return format;
}

class VirtualMicrophonePort final : public AudioCapturePort {
 public:
  bool Supports(const PcmFormat& format) override {
    // With no limit every usable format passes; with a limit, only an exact match does.
    return IsUsablePcm(format) && (!only_ || format == *only_);
  }

  bool Start(const PcmFormat& format, uint32_t) override {
    if (!Supports(format)) return false;
    format_ = format;
    // Resetting both the clock and the count gives each Start a fresh timeline, so due() counts
    // from zero again.
    start_ = std::chrono::steady_clock::now();
    produced_ = 0;
    return true;
  }

  int64_t Read(uint8_t* data, uint32_t frames, int timeoutMs) override {
    // Frames become due as real time passes since Start.
    const auto due = [&] {
      const auto elapsed = std::chrono::steady_clock::now() - start_;
      // For example, 0.25 s after Start at 48000 Hz, 12000 frames are due.
      return static_cast<uint64_t>(std::chrono::duration<double>(elapsed).count() * format_.rate);
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Polls every 2 ms until the whole request is due or the deadline passes; a timeout of zero or
    // less skips the wait and returns what is already due, possibly 0.
    while (due() < produced_ + frames && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const uint64_t available = due() - produced_;
    // Never more than asked for: the smaller of the frames due but not yet written and the frames
    // requested.
    const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(available, frames));
    for (uint32_t i = 0; i < count; ++i) {
      // Time is taken from the absolute frame index rather than from this call's start, so the
      // phase carries on across reads.
      const double t = static_cast<double>(produced_ + i) / format_.rate;
      const double sample = kAmplitude * std::sin(2.0 * M_PI * kToneHz * t);
      // The same sample goes to every channel, interleaved frame by frame.
      for (uint32_t c = 0; c < format_.channels; ++c) {
        // 8-bit samples are unsigned around 128, so the peak is 128±4 (0.03×127≈3.8). Any other
        // depth is written as signed 16-bit little-endian, low byte first, with a peak of about
        // ±983.
        if (format_.bits == 8) {
          *data++ = static_cast<uint8_t>(128 + std::lround(sample * 127));
        } else {
          const int16_t value = static_cast<int16_t>(std::lround(sample * 32767));
          *data++ = static_cast<uint8_t>(value & 0xff);
          *data++ = static_cast<uint8_t>((value >> 8) & 0xff);
        }
      }
    }
    // Only frames actually written are counted, so the next Read continues from here.
    produced_ += count;
    return count;
  }

  void Stop() override {}

 private:
  // The environment variable is read when each port is constructed.
  const std::optional<PcmFormat> only_ = OnlyFormat();
  PcmFormat format_;
  std::chrono::steady_clock::time_point start_;
  uint64_t produced_ = 0;
};

}  // namespace

std::unique_ptr<AudioCapturePort> MakeVirtualMicrophonePort() { return std::make_unique<VirtualMicrophonePort>(); }

}  // namespace tq::capture
