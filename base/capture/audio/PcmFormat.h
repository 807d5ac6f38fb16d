#pragma once
// A PCM sound format and the byte arithmetic every audio path shares.
#include <cstdint>
#include <vector>

namespace tq::capture {

struct PcmFormat {
  uint32_t rate = 0;      // sample frames per second
  uint32_t channels = 0;  // 1 or 2
  uint32_t bits = 0;      // 8 or 16 per sample of one channel

  bool operator==(const PcmFormat&) const = default;
};

// True for the shapes the SDK's voices hold: 1 or 2 channels, 8 or 16 bits,
// a rate above 0. Every division by a frame size is guarded by this.
bool IsUsablePcm(const PcmFormat& format);
// Bytes of one sample frame (all channels); 0 for an unusable format.
uint32_t BytesPerFrame(const PcmFormat& format);
// Sample frames in 50 ms, the capture period.
uint32_t PeriodFrames(const PcmFormat& format);

// The formats a device is asked about, in listing order: rate outer,
// channels, then bits inner. Devices answer with ranges (sometimes open
// ended), so the list is fixed and each entry is tested against the device.
const std::vector<PcmFormat>& CandidatePcmFormats();

}  // namespace tq::capture
