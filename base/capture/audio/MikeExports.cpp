// Microphone exports: the common checks, then the microphone's operations.
#include "capture/DeviceNames.h"
#include "capture/audio/Microphone.h"
#include "core/ExportGate.h"

using tq::Gate;
using tq::Guarded;
namespace capture = tq::capture;

namespace {

MikeFormat ToMikeFormat(const capture::PcmFormat& format) {
  // The leading 1 is the pcmFlag that TqSetMikeFormat requires.
  return MikeFormat{1, static_cast<int32_t>(format.rate), static_cast<int32_t>(format.channels),
                    static_cast<int32_t>(format.bits)};
}

}  // namespace

extern "C" {

TQAPI TqResult TqCreateMike(TqDeviceMgr manager, int32_t index, TqMike* mike) {
  if (TqResult r = Gate().Handle(manager).Out(mike)) return r;
  // A negative index becomes a large unsigned value and is treated as an index outside the audio
  // list.
  return Guarded([&]() -> TqResult { return capture::CreateMike(*manager, static_cast<uint32_t>(index), mike); });
}

TQAPI TqResult TqDestroyMike(TqMike mike) {
  if (TqResult r = Gate().Handle(mike)) return r;
  return Guarded([&]() -> TqResult {
    // Destroying from the microphone's own callback would wait for the thread that is running that
    // callback, so it is refused with 13.
    if (capture::InOwnMikeCallback(*mike)) return TQ_E_DEVICE;
    capture::DestroyMike(mike);
    return TQ_OK;
  });
}

TQAPI TqResult TqGetMikeIndex(TqMike mike, int32_t* index) {
  if (TqResult r = Gate().Handle(mike).Out(index)) return r;
  return Guarded([&]() -> TqResult {
    *index = mike->slot.Read();
    return TQ_OK;
  });
}

TQAPI TqResult TqGetMikeName(TqMike mike, wchar_t* name, int32_t* length) {
  if (TqResult r = Gate().Handle(mike).Out(name)) return r;
  return Guarded([&] { return capture::CopyDeviceText(mike->name, name, length); });
}

TQAPI TqResult TqGetMikeSerialNumber(TqMike mike, wchar_t* path, int32_t* length) {
  if (TqResult r = Gate().Handle(mike).Out(path)) return r;
  return Guarded([&] { return capture::CopyDeviceText(mike->path, path, length); });
}

TQAPI TqResult TqGetMikeFormatCaps(TqMike mike, MikeFormat* formats, int32_t* count) {
  if (TqResult r = Gate().Handle(mike).Out(formats)) return r;
  return Guarded([&]() -> TqResult {
    // The list is never empty: with no known formats it holds the current one. Otherwise
    // ProbeFormats caps it at TQ_MIKE_FORMAT_MAX, the most `formats` receives.
    const std::vector<capture::PcmFormat> list = capture::ListMikeFormats(*mike);
    for (size_t i = 0; i < list.size(); ++i) formats[i] = ToMikeFormat(list[i]);
    // `count` is optional; the entries are written either way.
    if (count) *count = static_cast<int32_t>(list.size());
    return TQ_OK;
  });
}

TQAPI TqResult TqSetMikeFormat(TqMike mike, const MikeFormat* format) {
  // Only the flag and rate are checked here. Channels and bits, including negatives cast to huge
  // values, are rejected by IsUsablePcm in SetMikeFormat with 3.
  if (TqResult r = Gate().Handle(mike).In(format).Arg(format && format->pcmFlag == 1 && format->sampleRate > 0))
    return r;
  return Guarded([&]() -> TqResult {
    const capture::PcmFormat wanted{static_cast<uint32_t>(format->sampleRate), static_cast<uint32_t>(format->channels),
                                    static_cast<uint32_t>(format->bitsPerSample)};
    return capture::SetMikeFormat(*mike, wanted);
  });
}

TQAPI TqResult TqGetMikeFormat(TqMike mike, MikeFormat* format) {
  if (TqResult r = Gate().Handle(mike).Out(format)) return r;
  return Guarded([&]() -> TqResult {
    *format = ToMikeFormat(capture::CurrentMikeFormat(*mike));
    return TQ_OK;
  });
}

TQAPI TqResult TqOpenMikeStream(TqMike mike, MikeVoiceProc voiceProc, void* user) {
  // The callback must be non-null, because Deliver calls it without checking.
  if (TqResult r = Gate().Handle(mike).In(reinterpret_cast<const void*>(voiceProc))) return r;
  return Guarded([&]() -> TqResult { return capture::OpenMikeStream(*mike, voiceProc, user); });
}

TQAPI TqResult TqCloseMikeStream(TqMike mike) {
  if (TqResult r = Gate().Handle(mike)) return r;
  // Returns 0 when no stream is open, and 13 from the microphone's own callback.
  return Guarded([&] { return capture::CloseMikeStream(*mike); });
}

}  // extern "C"
