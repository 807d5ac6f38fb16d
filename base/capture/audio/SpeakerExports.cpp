// Speaker exports: the common checks, then the speaker's operations.
#include "capture/audio/Speaker.h"
#include "core/ExportGate.h"
#include "core/objects/BufferRecord.h"

using tq::Gate;
using tq::Guarded;
namespace capture = tq::capture;

extern "C" {

TQAPI TqResult TqCreateSpeaker(int32_t sampleRate, int32_t channels, int32_t bitsPerSample, TqSpeaker* speaker) {
  // Only the rate is checked here. Channels and bits are checked by IsUsablePcm in CreateSpeaker,
  // where negatives, cast to huge values, fail with 3.
  if (TqResult r = Gate().Out(speaker).Arg(sampleRate > 0)) return r;
  return Guarded([&]() -> TqResult {
    const capture::PcmFormat format{static_cast<uint32_t>(sampleRate), static_cast<uint32_t>(channels),
                                    static_cast<uint32_t>(bitsPerSample)};
    return capture::CreateSpeaker(format, speaker);
  });
}

TQAPI TqResult TqDestroySpeaker(TqSpeaker speaker) {
  if (TqResult r = Gate().Handle(speaker)) return r;
  return Guarded([&]() -> TqResult {
    // Waits for the player to leave the device and end, then drops what the device still holds
    // before freeing the speaker.
    capture::DestroySpeaker(speaker);
    return TQ_OK;
  });
}

TQAPI TqResult TqWriteVoiceToSpeaker(TqSpeaker speaker, TqVoice voice) {
  if (TqResult r = Gate().Handle(speaker).In(voice)) return r;
  // Can block for up to stallLimitMs on each full block still queued, and fails with 13 when the
  // device takes nothing in that time.
  return Guarded([&] { return capture::WriteSpeaker(*speaker, voice->samples, tq::VoiceByteSize(*voice)); });
}

TQAPI TqResult TqClearSpeakerVoice(TqSpeaker speaker) {
  if (TqResult r = Gate().Handle(speaker)) return r;
  return Guarded([&]() -> TqResult {
    // Clearing cannot fail; the ring restarts at block 0.
    capture::ClearSpeaker(*speaker);
    return TQ_OK;
  });
}

}  // extern "C"
