// Media manager and recorder exports: the common checks, then the work.
#include "capture/recorder/MediaManager.h"
#include "capture/recorder/Recorder.h"
#include "core/ExportGate.h"
#include "platform/Text.h"

using tq::Gate;
using tq::Guarded;
namespace capture = tq::capture;

extern "C" {

TQAPI TqResult TqCreateMediaMgr(int32_t flags, TqMediaMgr* manager) {
  // A nonzero result of the checks is returned at once, before Guarded runs any of the work.
  if (TqResult r = Gate().Out(manager).Arg(flags == 0)) return r;
  return Guarded([&]() -> TqResult {
    TqMediaMgrRec& instance = capture::TheMediaManager();
    // The handle is written only after the load succeeds, so a failed load leaves the caller's
    // variable untouched.
    if (TqResult r = capture::LoadMediaManager(instance)) return r;
    *manager = &instance;
    return TQ_OK;
  });
}

TQAPI TqResult TqDestroyMediaMgr(TqMediaMgr manager) {
  if (TqResult r = Gate().Handle(manager)) return r;
  return Guarded([&]() -> TqResult {
    // Whatever UnloadMediaManager does, a handle that passed the gate is reported as TQ_OK.
    capture::UnloadMediaManager(*manager);
    return TQ_OK;
  });
}

TQAPI TqResult TqCreateRecorder(TqMediaMgr manager, const wchar_t* path, const RecorderVideoParams* video,
                                const RecorderAudioParams* audio, TqRecorder* recorder) {
  if (TqResult r = Gate().Handle(manager).In(path).Out(recorder)) return r;
  // The wide path is converted to UTF-8 here; the stream parameters are not gated, so OpenRecorder
  // decides what a null one means.
  return Guarded([&] { return capture::OpenRecorder(*manager, platform::WideToUtf8(path), video, audio, recorder); });
}

TQAPI TqResult TqWriteImageToRecorder(TqRecorder recorder, TqImage image) {
  if (TqResult r = Gate().Handle(recorder)) return r;
  return Guarded([&]() -> TqResult { return capture::WriteRecorderImage(*recorder, image); });
}

TQAPI TqResult TqWriteVoiceToRecorder(TqRecorder recorder, TqVoice voice) {
  if (TqResult r = Gate().Handle(recorder)) return r;
  return Guarded([&]() -> TqResult { return capture::WriteRecorderVoice(*recorder, voice); });
}

TQAPI TqResult TqDestroyRecorder(TqRecorder recorder) {
  if (TqResult r = Gate().Handle(recorder)) return r;
  // CloseRecorder frees the recorder, so the handle must not be used after this call, whatever it
  // returns.
  return Guarded([&]() -> TqResult { return capture::CloseRecorder(recorder); });
}

}  // extern "C"
