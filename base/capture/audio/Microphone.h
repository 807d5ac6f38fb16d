#pragma once
// The record behind TqMike: one audio capture device, its current format
// and, while capture is open, the capture thread that reads 50 ms periods
// and hands each to the caller's callback as a voice.
//
// `lock` guards the format, the format list and the capture; the capture
// thread reads the format and callback it was started with and nothing else
// of the record. `streamLock` makes opening, closing and destroying one at
// a time; it is taken before `lock`, and the capture thread is stopped with
// only `streamLock` held, so that a callback on it may still read the
// format (the record shows the capture until the thread has ended).
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TqBase.h"
#include "capture/DeviceManager.h"
#include "capture/audio/AudioPorts.h"

namespace tq::capture {
class MikeCapture;
}

struct TqMikeRec {
  tq::capture::DeviceIndexSlot slot;  // the device index, kept by the manager
  TqDeviceMgrRec* manager = nullptr;  // null for a microphone made on a bare port
  std::wstring name;
  std::wstring path;
  std::unique_ptr<tq::capture::AudioCapturePort> port;

  std::mutex streamLock;
  std::mutex lock;
  tq::capture::PcmFormat format;
  std::vector<tq::capture::PcmFormat> formats;  // what the device takes, once asked
  bool formatsKnown = false;
  std::unique_ptr<tq::capture::MikeCapture> capture;  // non-null exactly while capturing
};

namespace tq::capture {

// TqCreateMike after the common checks. 3 index outside the audio list;
// 13 the device is not an audio capture device this system can open.
TqResult CreateMike(TqDeviceMgrRec& manager, uint32_t index, TqMikeRec** out);
// A microphone on a port of the caller's (no manager, index -1).
TqMikeRec* CreateMikeOnPort(std::unique_ptr<AudioCapturePort> port, std::wstring name, std::wstring path);
// Stops capture, leaves the manager's open list, frees the record.
void DestroyMike(TqMikeRec* mike);
// True while the calling thread runs this microphone's callback, which must
// not close or destroy its own capture.
bool InOwnMikeCallback(const TqMikeRec& mike);

// The device's formats out of the candidates, at most TQ_MIKE_FORMAT_MAX.
std::vector<PcmFormat> ListMikeFormats(TqMikeRec& mike);
PcmFormat CurrentMikeFormat(TqMikeRec& mike);
// 3 unusable format; 14 capturing; 13 the device does not take it.
TqResult SetMikeFormat(TqMikeRec& mike, const PcmFormat& format);
// 14 capturing; 13 the device does not start.
TqResult OpenMikeStream(TqMikeRec& mike, MikeVoiceProc proc, void* user);
// 0 also when not capturing; 13 from the microphone's own callback.
TqResult CloseMikeStream(TqMikeRec& mike);

}  // namespace tq::capture
