/*
 * Picks a microphone format and converts its PCM buffers to the recorder's 44100 Hz stereo 16-bit
 * samples. ChooseMikeFormat and Start share one usability test, so a chosen format always starts a
 * stream. Start fixes the input format and resets the resampler; each Convert then hands the
 * buffer through or resamples it into out_, keeping position_ and carried_ so the next buffer
 * continues where this one ended.
 */
#include "app/recording/SoundConverter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace scanner {
namespace {

bool IsUsable(const MikeFormat& f) {
  return f.pcmFlag == 1 && f.sampleRate > 0 && (f.channels == 1 || f.channels == 2) &&
         (f.bitsPerSample == 8 || f.bitsPerSample == 16);
}

// True when `a` suits the recorder better than `b`.
bool Better(const MikeFormat& a, const MikeFormat& b) {
  // Bit depth decides first: a 16-bit 8000 Hz format beats an 8-bit 44100 Hz one.
  if ((a.bitsPerSample == 16) != (b.bitsPerSample == 16)) return a.bitsPerSample == 16;
  const int64_t distanceA = std::llabs(int64_t{a.sampleRate} - kRecordSampleRate);
  const int64_t distanceB = std::llabs(int64_t{b.sampleRate} - kRecordSampleRate);
  if (distanceA != distanceB) return distanceA < distanceB;
  // 48000 (3900 away) beats 32000 (12100 away); 22050 and 66150 are both 22050 away, so 66150
  // wins.
  if (a.sampleRate != b.sampleRate) return a.sampleRate > b.sampleRate;  // equally far: the finer one
  return a.channels == kRecordChannels && b.channels != kRecordChannels;
}

int16_t ToSample(float value) { return static_cast<int16_t>(std::lrintf(std::clamp(value, -32768.0f, 32767.0f))); }

}  // namespace

bool ChooseMikeFormat(const std::vector<MikeFormat>& formats, MikeFormat* chosen) {
  const MikeFormat* best = nullptr;
  for (const MikeFormat& format : formats)
    if (IsUsable(format) && (!best || Better(format, *best))) best = &format;
  if (best) *chosen = *best;
  return best != nullptr;
}

bool SoundConverter::Start(const MikeFormat& format) {
  if (!IsUsable(format)) return false;
  format_ = format;
  passThrough_ = format.sampleRate == kRecordSampleRate && format.channels == kRecordChannels &&
                 format.bitsPerSample == 16;
  // Input frames advanced per output frame: 48000 Hz gives about 1.088, 22050 Hz gives 0.5.
  step_ = static_cast<double>(format.sampleRate) / kRecordSampleRate;
  position_ = 0;
  carried_ = {};
  out_.clear();
  return true;
}

SoundConverter::Frame SoundConverter::ReadFrame(const uint8_t* bytes, uint32_t index) const {
  const auto sample = [&](uint32_t channel) -> float {
    const size_t at = (size_t{index} * format_.channels + channel) * (format_.bitsPerSample / 8);
    // 8-bit PCM is unsigned around 128: 0 becomes -32768 and 255 becomes 32512.
    if (format_.bitsPerSample == 8) return (static_cast<float>(bytes[at]) - 128.0f) * 256.0f;
    int16_t value;
    // memcpy reads the sample without assuming the buffer is aligned for int16_t.
    std::memcpy(&value, bytes + at, sizeof value);
    return value;
  };
  const float left = sample(0);
  return {left, format_.channels == 2 ? sample(1) : left};
}

bool SoundConverter::Convert(const Sdk::PcmView& pcm, const int16_t** samples, uint32_t* frames) {
  if (!IsUsable(format_) || !pcm.bytes || pcm.channels != format_.channels || pcm.bits != format_.bitsPerSample)
    return false;
  if (passThrough_) {
    *samples = reinterpret_cast<const int16_t*>(pcm.bytes);
    *frames = pcm.frames;
    return true;
  }
  out_.clear();
  out_.reserve(2 * (static_cast<size_t>(pcm.frames / step_) + 2));
  const double last = static_cast<double>(pcm.frames) - 1;
  // Output frame k lies at position_ + k x step_ in this buffer's frames;
  // one lying past the last frame waits for the next buffer.
  while (pcm.frames > 0 && position_ <= last) {
    const double floor = std::floor(position_);
    const auto index = static_cast<int64_t>(floor);
    const float weight = static_cast<float>(position_ - floor);
    // A position in -1..0 lies between the previous buffer's last frame and this buffer's first.
    const Frame a = index < 0 ? carried_ : ReadFrame(pcm.bytes, static_cast<uint32_t>(index));
    const Frame b = weight > 0 ? ReadFrame(pcm.bytes, static_cast<uint32_t>(index + 1)) : a;
    out_.push_back(ToSample(a.left + (b.left - a.left) * weight));
    out_.push_back(ToSample(a.right + (b.right - a.right) * weight));
    position_ += step_;
  }
  if (pcm.frames > 0) {
    carried_ = ReadFrame(pcm.bytes, pcm.frames - 1);
    // With step 0.5 and a 2-frame buffer, outputs fall at 0, 0.5 and 1; position 1.5 becomes -0.5,
    // so the next buffer starts halfway from the carried frame.
    position_ -= pcm.frames;
  }
  *samples = out_.data();
  *frames = static_cast<uint32_t>(out_.size() / 2);
  return true;
}

}  // namespace scanner
