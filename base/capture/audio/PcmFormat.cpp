/*
 * Decides which PCM shapes are accepted, the frame size and the 50 ms period derived from them,
 * and builds once the fixed 28-format candidate list (7 rates × 2 channel counts × 2 sample sizes)
 * that devices are probed with.
 */
#include "capture/audio/PcmFormat.h"

namespace tq::capture {

bool IsUsablePcm(const PcmFormat& format) {
  return format.rate > 0 && (format.channels == 1 || format.channels == 2) && (format.bits == 8 || format.bits == 16);
}

uint32_t BytesPerFrame(const PcmFormat& format) {
  return IsUsablePcm(format) ? format.channels * format.bits / 8 : 0;
}

// Truncates, e.g. 11025 / 20 gives 551 frames.
uint32_t PeriodFrames(const PcmFormat& format) { return format.rate / 20; }

const std::vector<PcmFormat>& CandidatePcmFormats() {
  static const std::vector<PcmFormat> candidates = [] {
    std::vector<PcmFormat> list;
    for (uint32_t rate : {8000u, 11025u, 16000u, 22050u, 32000u, 44100u, 48000u})
      for (uint32_t channels : {1u, 2u})
        for (uint32_t bits : {8u, 16u}) list.push_back({rate, channels, bits});
    return list;
  }();
  return candidates;
}

}  // namespace tq::capture
