// Buffer and voice exports: the common checks, then the record operations.
#include "core/ExportGate.h"
#include "core/image/RecordAccess.h"
#include "core/objects/BufferRecord.h"

using tq::Gate;

extern "C" {

// The gate refuses a size of 0 before anything is allocated; the record then gets an owned,
// uninitialised block of that many bytes.
TQAPI TqResult TqCreateBuffer(uint32_t size, TqBuffer* buffer) {
  if (TqResult r = Gate().Out(buffer).Arg(size > 0)) return r;
  return tq::Guarded([&] { return tq::CreateBufferRecord(nullptr, size, buffer); });
}

// The record wraps data without copying it and marks it not owned. Destroying the buffer therefore
// leaves that memory to the caller, who must keep it alive while the buffer is in use.
TQAPI TqResult TqCreateBufferWithRawData(void* data, uint32_t size, TqBuffer* buffer) {
  if (TqResult r = Gate().Out(buffer).In(data).Arg(size > 0)) return r;
  return tq::Guarded([&] { return tq::CreateBufferRecord(data, size, buffer); });
}

// The copy is always owned, even when the source wraps caller memory.
TQAPI TqResult TqCloneBuffer(TqBuffer source, TqBuffer* buffer) {
  if (TqResult r = Gate().In(source).Out(buffer)) return r;
  return tq::Guarded([&] { return tq::CloneBufferRecord(*source, buffer); });
}

TQAPI TqResult TqDestroyBuffer(TqBuffer buffer) {
  if (TqResult r = Gate().Handle(buffer)) return r;
  return tq::Guarded([&] {
    tq::DeleteBufferRecord(buffer);
    return TQ_OK;
  });
}

// Hands out the record's own block pointer, so writes through *bits change the buffer in place.
TQAPI TqResult TqGetBufferBits(TqBuffer buffer, unsigned char** bits) {
  return tq::ReadField(buffer, bits, &TqBufferRec::data);
}

TQAPI TqResult TqGetBufferSize(TqBuffer buffer, uint32_t* size) {
  return tq::ReadField(buffer, size, &TqBufferRec::size);
}

TQAPI TqResult TqCreateVoice(uint32_t samplesPerChannel, int32_t channels, int32_t bitsPerSample, TqVoice* voice) {
  // VoiceByteSize returns 0 for a shape that is not valid or is too large, and the gate then
  // refuses it. For example, 44100 samples, 2 channels and 16 bits give 44100*2*16/8 = 176400
  // bytes and pass, while 24 bits give 0.
  if (TqResult r = Gate().Out(voice).Arg(tq::VoiceByteSize(samplesPerChannel, channels, bitsPerSample) > 0))
    return r;
  return tq::Guarded([&] { return tq::CreateVoiceRecord(nullptr, samplesPerChannel, channels, bitsPerSample, voice); });
}

TQAPI TqResult TqCreateVoiceWithRawData(void* data, uint32_t samplesPerChannel, int32_t channels,
                                        int32_t bitsPerSample, TqVoice* voice) {
  if (TqResult r = Gate().Out(voice).In(data).Arg(tq::VoiceByteSize(samplesPerChannel, channels, bitsPerSample) > 0))
    return r;
  return tq::Guarded([&] { return tq::CreateVoiceRecord(data, samplesPerChannel, channels, bitsPerSample, voice); });
}

TQAPI TqResult TqCloneVoice(TqVoice source, TqVoice* voice) {
  if (TqResult r = Gate().In(source).Out(voice)) return r;
  return tq::Guarded([&] { return tq::CloneVoiceRecord(*source, voice); });
}

TQAPI TqResult TqDestroyVoice(TqVoice voice) {
  if (TqResult r = Gate().Handle(voice)) return r;
  return tq::Guarded([&] {
    // The TqVoiceRec overload of DeleteBufferRecord frees the samples block only when the voice
    // owns it.
    tq::DeleteBufferRecord(voice);
    return TQ_OK;
  });
}

TQAPI TqResult TqGetVoiceBits(TqVoice voice, unsigned char** bits) {
  return tq::ReadField(voice, bits, &TqVoiceRec::samples);
}

TQAPI TqResult TqGetVoiceSamples(TqVoice voice, uint32_t* samplesPerChannel) {
  return tq::ReadField(voice, samplesPerChannel, &TqVoiceRec::samplesPerChannel);
}

TQAPI TqResult TqGetVoiceChannels(TqVoice voice, int32_t* channels) {
  return tq::ReadField(voice, channels, &TqVoiceRec::channels);
}

TQAPI TqResult TqGetVoiceBitsPerSample(TqVoice voice, int32_t* bitsPerSample) {
  return tq::ReadField(voice, bitsPerSample, &TqVoiceRec::bitsPerSample);
}

}  // extern "C"
