// The ALSA realisation of the audio ports.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "capture/audio/AlsaPcm.h"
#include "capture/audio/AudioPorts.h"
#include "capture/audio/VirtualMicrophone.h"
#include "capture/virtual/VirtualDevices.h"
#include "platform/DeviceMonitor.h"

namespace tq::capture {
namespace {

// Capture keeps six periods in the device buffer. With the 50 ms periods from PeriodFrames, that
// is 300 ms before an overrun.
constexpr uint32_t kCapturePeriods = 6;
// Playback keeps four periods of about 1024 bytes (see OpenAlsaPlayback). At 44100 Hz stereo
// 16-bit that is 4 × 256 = 1024 frames.
constexpr uint32_t kPlaybackPeriods = 4;

class AlsaCapturePort final : public AudioCapturePort {
 public:
  AlsaCapturePort(std::string name, std::string configText)
      : name_(std::move(name)), configText_(std::move(configText)) {}

  // Probes on a separate PCM that closes when `probe` goes out of scope, so pcm_ is untouched. A
  // device that cannot be opened at the moment reads as not supporting the format.
  bool Supports(const PcmFormat& format) override {
    AlsaPcm probe;
    return probe.Open(name_, SND_PCM_STREAM_CAPTURE, configText_) && probe.Supports(format);
  }

  // Any failing step closes pcm_. That leaves get() null, so a later Read returns -1 rather than
  // reading a half-set-up PCM.
  bool Start(const PcmFormat& format, uint32_t periodFrames) override {
    if (!pcm_.Open(name_, SND_PCM_STREAM_CAPTURE, configText_) ||
        !pcm_.Configure(format, periodFrames, kCapturePeriods) || Alsa()->pcm_start(pcm_.get()) < 0) {
      pcm_.Close();
      return false;
    }
    return true;
  }

  int64_t Read(uint8_t* data, uint32_t frames, int timeoutMs) override {
    if (!pcm_.get()) return -1;
    const int waited = Alsa()->pcm_wait(pcm_.get(), timeoutMs);
    // A failed wait that Recover brings back reports 0 frames so the caller simply reads again.
    // Any other failure is final.
    if (waited < 0) return pcm_.Recover(waited) ? 0 : -1;
    const snd_pcm_sframes_t read = Alsa()->pcm_readi(pcm_.get(), data, frames);
    if (read >= 0) return read;
    // -EAGAIN comes from the non-blocking open when no frames are ready yet.
    if (read == -EAGAIN) return 0;
    // An overrun loses sound but not the stream: start again.
    if (!pcm_.Recover(static_cast<int>(read))) return -1;
    Alsa()->pcm_start(pcm_.get());
    return 0;
  }

  // After a failed Start pcm_ is already closed, so only Close runs.
  void Stop() override {
    if (pcm_.get()) Alsa()->pcm_drop(pcm_.get());
    pcm_.Close();
  }

 private:
  std::string name_;
  std::string configText_;
  AlsaPcm pcm_;
};

class AlsaPlaybackPort final : public AudioPlaybackPort {
 public:
  // The format is kept only to turn byte counts into frames. The PCM itself is opened and
  // configured by OpenAlsaPlayback through pcm().
  explicit AlsaPlaybackPort(PcmFormat format) : format_(format) {}
  AlsaPcm& pcm() { return pcm_; }

  bool Play(const uint8_t* data, uint32_t bytes, int timeoutMs, const std::atomic<bool>& cancel) override {
    const uint32_t frameBytes = BytesPerFrame(format_);
    if (frameBytes == 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Only whole frames are written. For example, 1023 bytes at 4 bytes per frame gives 255
    // frames, and the last 3 bytes are not played.
    uint32_t left = bytes / frameBytes;
    while (left > 0) {
      // writei may take fewer frames than asked, so the loop advances by what was written and
      // writes the rest.
      const snd_pcm_sframes_t written = Alsa()->pcm_writei(pcm_.get(), data, left);
      if (written > 0) {
        data += static_cast<size_t>(written) * frameBytes;
        left -= static_cast<uint32_t>(written);
        continue;
      }
      // An underrun (the device ran dry between writes) is recovered and
      // the block is written again.
      if (written < 0 && written != -EAGAIN && !pcm_.Recover(static_cast<int>(written))) return false;
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline || cancel) return false;
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
      // Waits at most 20 ms at a time so `cancel` is looked at again soon. With 15 ms left before
      // the deadline, the wait is 15 ms.
      Alsa()->pcm_wait(pcm_.get(), static_cast<int>(std::min<int64_t>(wait, 20)));
    }
    return true;
  }

  // Drop discards the queued sound. Prepare makes the PCM writable again, so Play works after a
  // clear.
  void Drop() override {
    Alsa()->pcm_drop(pcm_.get());
    Alsa()->pcm_prepare(pcm_.get());
  }

 private:
  PcmFormat format_;
  AlsaPcm pcm_;
};

// "pcmC<card>D<device>c" -> "hw:<card>,<device>"; empty when it is not one.
std::string HardwareName(const std::string& sysName) {
  unsigned card = 0, device = 0;
  char direction = 0;
  // "pcmC1D0c" gives "hw:1,0". "pcmC1D0p" (a playback node) fails the 'c' test, and a name without
  // the direction letter makes sscanf return 2.
  if (std::sscanf(sysName.c_str(), "pcmC%uD%u%c", &card, &device, &direction) != 3 || direction != 'c') return {};
  return "hw:" + std::to_string(card) + "," + std::to_string(device);
}

}  // namespace

std::unique_ptr<AudioCapturePort> OpenCapturePort(const platform::DeviceInfo& device) {
  // The virtual microphone is recognised by node before any name parsing. Any other node must be
  // an ALSA capture name or no port is made.
  if (device.node == kVirtualMicrophoneNode) return MakeVirtualMicrophonePort();
  const std::string name = HardwareName(device.sysName);
  if (name.empty()) return nullptr;
  return OpenAlsaCapture(name);
}

std::unique_ptr<AudioCapturePort> OpenAlsaCapture(const std::string& name, const std::string& configText) {
  // Only builds the port; the PCM is opened by Supports and Start.
  return std::make_unique<AlsaCapturePort>(name, configText);
}

TqResult OpenAlsaPlayback(const std::string& name, const PcmFormat& format, const std::string& configText,
                          std::unique_ptr<AudioPlaybackPort>& port) {
  // `port` is assigned only on success. On failure `alsa` is destroyed, which closes any opened
  // PCM.
  auto alsa = std::make_unique<AlsaPlaybackPort>(format);
  if (!alsa->pcm().Open(name, SND_PCM_STREAM_PLAYBACK, configText)) return TQ_E_DEVICE;
  // Period frames from a 1024-byte period: 4 bytes per frame gives 256, 8-bit mono gives 1024. The
  // max keeps an unusable format (0 bytes per frame) from dividing by zero.
  const uint32_t period = 1024 / std::max<uint32_t>(BytesPerFrame(format), 1);
  if (!alsa->pcm().Configure(format, period, kPlaybackPeriods)) return TQ_E_BAD_ARGUMENT;
  port = std::move(alsa);
  return TQ_OK;
}

}  // namespace tq::capture
