/*
 * Wraps one ALSA PCM opened through the lazily loaded library. Open opens it non-blocking, either
 * from the default configuration or from a configuration text parsed into a private tree that
 * lives until Close. Supports tries a format on scratch parameters, while Configure installs the
 * format with period and buffer sizes and prepares the PCM. Recover passes only overrun or
 * underrun, suspend and interrupt errors to ALSA's recovery.
 */
#include "capture/audio/AlsaPcm.h"

#include <cerrno>
#include <memory>

namespace tq::capture {
namespace {

struct HwParamsDeleter {
  // Reached only for parameters made while a PCM was open, which needs Alsa() to have loaded.
  void operator()(snd_pcm_hw_params_t* params) const { Alsa()->pcm_hw_params_free(params); }
};
using HwParams = std::unique_ptr<snd_pcm_hw_params_t, HwParamsDeleter>;

HwParams AnyHwParams(snd_pcm_t* pcm) {
  snd_pcm_hw_params_t* params = nullptr;
  if (Alsa()->pcm_hw_params_malloc(&params) < 0) return nullptr;
  HwParams owned(params);
  // On failure `owned` frees the allocation as it goes out of scope.
  if (Alsa()->pcm_hw_params_any(pcm, params) < 0) return nullptr;
  return owned;
}

// Narrows `params` to the format; false when the device cannot take it.
bool Restrict(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, const PcmFormat& format) {
  // Resampling is turned off, so the rate must be one the hardware takes itself. The first failing
  // step ends the chain.
  return Alsa()->pcm_hw_params_set_rate_resample(pcm, params, 0) >= 0 &&
         Alsa()->pcm_hw_params_set_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
         Alsa()->pcm_hw_params_set_format(pcm, params, AlsaSampleFormat(format.bits)) >= 0 &&
         Alsa()->pcm_hw_params_set_channels(pcm, params, format.channels) >= 0 &&
         Alsa()->pcm_hw_params_set_rate(pcm, params, format.rate, 0) >= 0;
}

}  // namespace

// 8 bits maps to unsigned 8-bit; any other width maps to signed 16-bit little-endian.
snd_pcm_format_t AlsaSampleFormat(uint32_t bits) { return bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE; }

bool AlsaPcm::Open(const std::string& name, snd_pcm_stream_t stream, const std::string& configText) {
  // Closing first lets Open be called again on an object that already holds a PCM or
  // configuration.
  Close();
  if (!Alsa()) return false;
  if (configText.empty()) return Alsa()->pcm_open(&pcm_, name.c_str(), stream, SND_PCM_NONBLOCK) >= 0;
  snd_input_t* input = nullptr;
  if (Alsa()->config_top(&config_) < 0) return false;
  if (Alsa()->input_buffer_open(&input, configText.data(), static_cast<ssize_t>(configText.size())) < 0) {
    Close();
    return false;
  }
  const int loaded = Alsa()->config_load(config_, input);
  // The input is closed whether or not loading succeeded; the tree in `config_` stays for
  // pcm_open_lconf.
  Alsa()->input_close(input);
  if (loaded < 0 || Alsa()->pcm_open_lconf(&pcm_, name.c_str(), stream, SND_PCM_NONBLOCK, config_) < 0) {
    // Cleared so that Close releases only the configuration tree.
    pcm_ = nullptr;
    Close();
    return false;
  }
  return true;
}

void AlsaPcm::Close() {
  if (pcm_) Alsa()->pcm_close(pcm_);
  pcm_ = nullptr;
  if (config_) Alsa()->config_delete(config_);
  config_ = nullptr;
}

bool AlsaPcm::Supports(const PcmFormat& format) const {
  if (!pcm_ || !IsUsablePcm(format)) return false;
  // The narrowed parameters are never installed, so probing leaves the PCM as it was.
  HwParams params = AnyHwParams(pcm_);
  return params && Restrict(pcm_, params.get(), format);
}

bool AlsaPcm::Configure(const PcmFormat& format, uint32_t periodFrames, uint32_t periods) {
  if (!pcm_ || !IsUsablePcm(format)) return false;
  HwParams params = AnyHwParams(pcm_);
  if (!params || !Restrict(pcm_, params.get(), format)) return false;
  snd_pcm_uframes_t period = periodFrames;
  int direction = 0;
  // ALSA may choose a nearby period. The buffer is then asked as that chosen period times
  // `periods`: a period of 940 with 4 periods asks for 3760 frames. Only the final install and
  // prepare decide success.
  Alsa()->pcm_hw_params_set_period_size_near(pcm_, params.get(), &period, &direction);
  snd_pcm_uframes_t buffer = period * periods;
  Alsa()->pcm_hw_params_set_buffer_size_near(pcm_, params.get(), &buffer);
  return Alsa()->pcm_hw_params(pcm_, params.get()) >= 0 && Alsa()->pcm_prepare(pcm_) >= 0;
}

bool AlsaPcm::Recover(int error) {
  if (!pcm_) return false;
  // Recovery runs silently; any other error returns false and leaves the PCM untouched.
  if (error == -EPIPE || error == -ESTRPIPE || error == -EINTR) return Alsa()->pcm_recover(pcm_, error, 1) >= 0;
  return false;
}

}  // namespace tq::capture
