#pragma once
// Sound for the recorder, which takes 44100 Hz stereo 16-bit: the
// microphone is asked for that format, and when it cannot give it, the
// format it can give comes closest and its samples are converted here.
#include <cstdint>
#include <vector>

#include "app/sdk/Sdk.h"

namespace scanner {

// The recorder's sound format.
inline constexpr int32_t kRecordSampleRate = 44100;
inline constexpr int32_t kRecordChannels = 2;

// The best of a microphone's formats for the recorder: 16 bits before 8,
// then 44100 Hz, else the rate closest to it, then stereo. False when the
// list holds no usable PCM format.
bool ChooseMikeFormat(const std::vector<MikeFormat>& formats, MikeFormat* chosen);

// Turns a stream of PCM buffers in one format into 44100 Hz stereo 16-bit
// samples: 8-bit samples are widened, mono is doubled to both sides and
// other rates are resampled by linear interpolation, carried across buffers
// so the stream has no seams. One thread at a time.
class SoundConverter {
 public:
  // Starts a new stream in `format`; false (and nothing converted) for a
  // format that is not 8- or 16-bit PCM with 1 or 2 channels at a rate
  // above 0.
  bool Start(const MikeFormat& format);

  // The samples of `pcm` (which must be in the started format) in the
  // recorder's format: `frames` interleaved stereo frames at `samples`.
  // Buffers already in that format are handed through without a copy. The
  // result stays valid until the next call.
  bool Convert(const Sdk::PcmView& pcm, const int16_t** samples, uint32_t* frames);

 private:
  struct Frame {
    float left = 0;
    float right = 0;
  };
  Frame ReadFrame(const uint8_t* bytes, uint32_t index) const;

  MikeFormat format_{};
  bool passThrough_ = false;
  double step_ = 1;      // input frames per output frame
  double position_ = 0;  // of the next output frame; -1 is the carried frame
  Frame carried_;        // the last frame of the previous buffer
  std::vector<int16_t> out_;
};

}  // namespace scanner
