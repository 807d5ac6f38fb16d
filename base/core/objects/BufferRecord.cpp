/*
 * Builds, copies and frees the records behind buffers and voices. MakeRecord allocates the record
 * with nothrow new, takes its block from TakeBlock (the caller's pointer as it is, or a new malloc
 * block), stores which one it was in `owned`, and only then lets a lambda fill in the shape.
 * FreeBlock later reads that same flag to decide whether the block goes back to free. Every voice
 * size comes from VoiceByteSize, so creating, cloning and the export checks agree on which shapes
 * are valid. Clones always pass null data, so every copy owns its block.
 */
#include "core/objects/BufferRecord.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace tq {
namespace {

// The block comes in separately because buffers and voices keep it in differently named fields. A
// record with owned 0 leaves caller memory alone, but the record itself is always deleted.
template <typename Record>
void FreeBlock(Record* record, uint8_t* block) {
  if (!record) return;
  if (record->owned) std::free(block);
  delete record;
}

// Owned copy of `size` bytes, or the caller's pointer when not copying.
uint8_t* TakeBlock(void* data, uint64_t size, int32_t* owned) {
  *owned = data ? 0 : 1;
  // Caller memory is used as it is, neither copied nor freed later, and owned is set to 0.
  if (data) return static_cast<uint8_t*>(data);
  return static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
}

// A new record over the caller's block or an owned one of `bytes`, its shape
// filled in by `describe`.
template <typename Record, typename Describe>
TqResult MakeRecord(void* data, uint64_t bytes, uint8_t* Record::*block, Describe describe, Record** out) {
  auto* record = new (std::nothrow) Record{};
  if (!record) return TQ_E_NO_MEMORY;
  record->*block = TakeBlock(data, bytes, &record->owned);
  // When malloc fails, the empty record is deleted and *out is left untouched.
  if (!(record->*block)) {
    delete record;
    return TQ_E_NO_MEMORY;
  }
  describe(*record);
  *out = record;
  return TQ_OK;
}

}  // namespace

uint64_t VoiceByteSize(uint32_t samplesPerChannel, int32_t channels, int32_t bitsPerSample) {
  if (samplesPerChannel == 0 || (channels != 1 && channels != 2) || (bitsPerSample != 8 && bitsPerSample != 16))
    return 0;
  // 64-bit arithmetic: a 32-bit product wraps for long two-channel recordings.
  const uint64_t bytes = uint64_t{samplesPerChannel} * static_cast<uint64_t>(channels) *
                         static_cast<uint64_t>(bitsPerSample) / 8;
  // For example, UINT32_MAX samples, 2 channels and 16 bits give 17179869180 bytes, which is over
  // the limit, so the result is 0.
  return bytes <= kMaxBlockBytes ? bytes : 0;
}

TqResult CreateBufferRecord(void* data, uint32_t size, TqBufferRec** out) {
  if (size == 0 || !out) return TQ_E_BAD_ARGUMENT;
  return MakeRecord(data, size, &TqBufferRec::data, [&](TqBufferRec& record) { record.size = size; }, out);
}

TqResult CreateVoiceRecord(void* samples, uint32_t samplesPerChannel, int32_t channels, int32_t bitsPerSample,
                           TqVoiceRec** out) {
  const uint64_t bytes = VoiceByteSize(samplesPerChannel, channels, bitsPerSample);
  if (bytes == 0 || !out) return TQ_E_BAD_ARGUMENT;
  return MakeRecord(samples, bytes, &TqVoiceRec::samples,
                    [&](TqVoiceRec& record) {
                      record.samplesPerChannel = samplesPerChannel;
                      record.channels = channels;
                      record.bitsPerSample = bitsPerSample;
                    },
                    out);
}

TqResult CloneBufferRecord(const TqBufferRec& source, TqBufferRec** out) {
  if (source.size == 0 || !source.data) return TQ_E_BAD_ARGUMENT;
  TqBufferRec* copy = nullptr;
  if (TqResult r = CreateBufferRecord(nullptr, source.size, &copy)) return r;
  std::memcpy(copy->data, source.data, source.size);
  *out = copy;
  return TQ_OK;
}

TqResult CloneVoiceRecord(const TqVoiceRec& source, TqVoiceRec** out) {
  // The size is worked out from the shape again, so a source whose shape is not valid is refused
  // rather than copied short.
  const uint64_t bytes = VoiceByteSize(source);
  if (bytes == 0 || !source.samples) return TQ_E_BAD_ARGUMENT;
  TqVoiceRec* copy = nullptr;
  if (TqResult r =
          CreateVoiceRecord(nullptr, source.samplesPerChannel, source.channels, source.bitsPerSample, &copy))
    return r;
  std::memcpy(copy->samples, source.samples, static_cast<size_t>(bytes));
  *out = copy;
  return TQ_OK;
}

// The null check keeps a null record from being read; FreeBlock then returns at once.
void DeleteBufferRecord(TqBufferRec* buffer) { FreeBlock(buffer, buffer ? buffer->data : nullptr); }
void DeleteBufferRecord(TqVoiceRec* voice) { FreeBlock(voice, voice ? voice->samples : nullptr); }

}  // namespace tq
