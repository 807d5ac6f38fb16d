#pragma once
// The records behind TqBuffer and TqVoice: a block of bytes (or of PCM
// samples) that is either the SDK's own or the caller's, wrapped. Capture and
// recognition code that receives them frees them with DeleteBufferRecord.
#include <cstdint>

#include "TqBase.h"

struct TqBufferRec {
  int32_t owned;  // 1: data belongs to the record; 0: it wraps caller memory
  uint8_t* data;
  uint32_t size;  // bytes, at least 1
};

struct TqVoiceRec {
  int32_t owned;
  uint8_t* samples;             // interleaved: left, right, left, right ... for two channels
  uint32_t samplesPerChannel;   // sample frames, at least 1
  int32_t channels;             // 1 or 2
  int32_t bitsPerSample;        // 8 or 16
};

namespace tq {

// Largest byte size of a buffer or voice: sizes travel as 32-bit counts.
constexpr uint64_t kMaxBlockBytes = UINT32_MAX;

// Byte size of a voice shape, or 0 when the shape is not valid (no samples,
// channels not 1 or 2, bits not 8 or 16) or the size exceeds kMaxBlockBytes.
uint64_t VoiceByteSize(uint32_t samplesPerChannel, int32_t channels, int32_t bitsPerSample);
inline uint64_t VoiceByteSize(const TqVoiceRec& voice) {
  return VoiceByteSize(voice.samplesPerChannel, voice.channels, voice.bitsPerSample);
}

// New records. `data` null: owned, uninitialised memory of the size (7 when
// it cannot be had); otherwise the record wraps it. 3: size 0 or a shape
// that is not valid.
TqResult CreateBufferRecord(void* data, uint32_t size, TqBufferRec** out);
TqResult CreateVoiceRecord(void* samples, uint32_t samplesPerChannel, int32_t channels, int32_t bitsPerSample,
                           TqVoiceRec** out);
// Owned deep copies.
TqResult CloneBufferRecord(const TqBufferRec& source, TqBufferRec** out);
TqResult CloneVoiceRecord(const TqVoiceRec& source, TqVoiceRec** out);

// Frees owned data, then the record. Null is ignored.
void DeleteBufferRecord(TqBufferRec* buffer);
void DeleteBufferRecord(TqVoiceRec* voice);

}  // namespace tq
