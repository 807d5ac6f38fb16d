#pragma once
// ALSA, loaded when the first microphone, speaker or shutter sound opens a
// PCM, so that a process that never plays or records sound does not map it.
// Only its header is used at build time.
#include <alsa/asoundlib.h>

namespace tq {

// The entry points the SDK calls, each member named as the function
// without its "snd_" prefix and typed as the header declares it.
#define TQ_ALSA_FUNCTIONS(X)                                                                               \
  X(pcm_open) X(pcm_open_lconf) X(pcm_close) X(pcm_set_params) X(pcm_prepare) X(pcm_start) X(pcm_drop)     \
  X(pcm_drain) X(pcm_wait) X(pcm_readi) X(pcm_writei) X(pcm_recover) X(pcm_hw_params_malloc)               \
  X(pcm_hw_params_free) X(pcm_hw_params_any) X(pcm_hw_params) X(pcm_hw_params_set_rate_resample)           \
  X(pcm_hw_params_set_access) X(pcm_hw_params_set_format) X(pcm_hw_params_set_channels)                    \
  X(pcm_hw_params_set_rate) X(pcm_hw_params_set_period_size_near) X(pcm_hw_params_set_buffer_size_near)    \
  X(config_top) X(config_load) X(config_delete) X(input_buffer_open) X(input_close)

struct AlsaApi {
#define TQ_ALSA_MEMBER(name) decltype(&::snd_##name) name;
  TQ_ALSA_FUNCTIONS(TQ_ALSA_MEMBER)
#undef TQ_ALSA_MEMBER
};

// ALSA's functions, loaded on the first call and kept for the life of the
// process; null when the library or one of the entry points is missing
// (every PCM then fails to open, as on a machine without sound).
const AlsaApi* Alsa();

}  // namespace tq
