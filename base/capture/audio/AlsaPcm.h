#pragma once
// An open ALSA PCM and the configuration it was opened from (kept alive as
// long as the PCM). Shared by the capture and playback ports.
#include "capture/audio/AlsaLibrary.h"

#include <string>

#include "capture/audio/PcmFormat.h"

namespace tq::capture {

class AlsaPcm {
 public:
  AlsaPcm() = default;
  ~AlsaPcm() { Close(); }
  AlsaPcm(const AlsaPcm&) = delete;
  AlsaPcm& operator=(const AlsaPcm&) = delete;

  // Non-blocking open of `name`, from `configText` when it is not empty.
  bool Open(const std::string& name, snd_pcm_stream_t stream, const std::string& configText);
  void Close();
  snd_pcm_t* get() const { return pcm_; }

  // Whether the PCM's hardware space holds the format exactly (no rate
  // conversion).
  bool Supports(const PcmFormat& format) const;
  // Sets the format with periods of `periodFrames` and `periods` of them.
  bool Configure(const PcmFormat& format, uint32_t periodFrames, uint32_t periods);
  // Brings the PCM back after an overrun, underrun or suspend; false when
  // the error is not one of those (the device has gone).
  bool Recover(int error);

 private:
  snd_pcm_t* pcm_ = nullptr;
  snd_config_t* config_ = nullptr;
};

snd_pcm_format_t AlsaSampleFormat(uint32_t bits);

}  // namespace tq::capture
