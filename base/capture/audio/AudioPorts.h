#pragma once
// The seams between the microphone and speaker and the sound system: a
// capture port that reads PCM from one device and a playback port that plays
// it. The system's ports are ALSA PCMs; tests replace them.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "TqBase.h"
#include "capture/audio/PcmFormat.h"

namespace platform {
struct DeviceInfo;
}

namespace tq::capture {

// Used by one thread at a time: the microphone's calls and its capture
// thread never overlap (capture stops before anything else is asked).
class AudioCapturePort {
 public:
  virtual ~AudioCapturePort() = default;
  // Whether the device can capture exactly this format.
  virtual bool Supports(const PcmFormat& format) = 0;
  // Starts capturing in `format` with periods of `periodFrames`.
  virtual bool Start(const PcmFormat& format, uint32_t periodFrames) = 0;
  // Reads up to `frames` sample frames, waiting at most `timeoutMs`:
  // the frames read (0 when none came in time), or -1 when the device has
  // failed for good (unplugged).
  virtual int64_t Read(uint8_t* data, uint32_t frames, int timeoutMs) = 0;
  virtual void Stop() = 0;
};

// Plays blocks in the order given, from one thread at a time. Play blocks
// until the block has been handed to the device: false when the device has
// failed, did not take it within `timeoutMs`, or `cancel` was set meanwhile.
// Drop discards what the device still holds.
class AudioPlaybackPort {
 public:
  virtual ~AudioPlaybackPort() = default;
  virtual bool Play(const uint8_t* data, uint32_t bytes, int timeoutMs, const std::atomic<bool>& cancel) = 0;
  virtual void Drop() = 0;
};

// The capture port of a listed audio device (the virtual microphone or an
// ALSA capture PCM "pcmC<card>D<device>c"); null when the node is unknown.
std::unique_ptr<AudioCapturePort> OpenCapturePort(const platform::DeviceInfo& device);

// ALSA PCMs by name. `configText`, when not empty, is an ALSA configuration
// that defines `name` in place of the system's configuration. The capture
// PCM is opened when capture starts. Playback: 13 the PCM does not open;
// 3 it refuses the format.
std::unique_ptr<AudioCapturePort> OpenAlsaCapture(const std::string& name, const std::string& configText = {});
TqResult OpenAlsaPlayback(const std::string& name, const PcmFormat& format, const std::string& configText,
                          std::unique_ptr<AudioPlaybackPort>& port);

}  // namespace tq::capture
