#include "capture/audio/Microphone.h"

#include <algorithm>

#include "core/ExportGate.h"
#include "core/objects/BufferRecord.h"

namespace tq::capture {
namespace {

thread_local const TqMikeRec* t_delivering = nullptr;

// How long one read waits before the thread looks at its stop flag again.
constexpr int kReadSliceMs = 100;

// The format a microphone starts with: CD quality when the device takes it.
PcmFormat PreferredFormat(const std::vector<PcmFormat>& formats) {
  const PcmFormat preferred{44100, 2, 16};
  if (formats.empty() || std::find(formats.begin(), formats.end(), preferred) != formats.end()) return preferred;
  return formats.front();
}

std::vector<PcmFormat> ProbeFormats(AudioCapturePort& port) {
  std::vector<PcmFormat> supported;
  for (const PcmFormat& candidate : CandidatePcmFormats()) {
    if (supported.size() >= TQ_MIKE_FORMAT_MAX) break;
    if (port.Supports(candidate)) supported.push_back(candidate);
  }
  return supported;
}

// Under mike.lock.
const std::vector<PcmFormat>& KnownFormats(TqMikeRec& mike) {
  // The device is asked only while nothing captures from it (it may be
  // held exclusively while capturing).
  if (!mike.formatsKnown && !mike.capture) {
    mike.formats = ProbeFormats(*mike.port);
    mike.formatsKnown = !mike.formats.empty();
  }
  return mike.formats;
}

}  // namespace

// The capture thread of one open stream.
class MikeCapture {
 public:
  MikeCapture(TqMikeRec& mike, PcmFormat format, MikeVoiceProc proc, void* user)
      : mike_(mike), format_(format), proc_(proc), user_(user) {}
  ~MikeCapture() { Stop(); }

  // Waits for the thread, which may be in the callback, then stops the
  // device. Idempotent.
  void Stop() {
    stop_ = true;
    if (!thread_.joinable()) return;
    thread_.join();
    mike_.port->Stop();
  }

  bool Start() {
    if (!mike_.port->Start(format_, PeriodFrames(format_))) return false;
    thread_ = std::thread([this] { Run(); });
    return true;
  }

 private:
  void Run() {
    const uint32_t frameBytes = BytesPerFrame(format_);
    const uint32_t period = std::max<uint32_t>(PeriodFrames(format_), 1);
    std::vector<uint8_t> buffer(static_cast<size_t>(period) * frameBytes);
    uint32_t filled = 0;
    while (!stop_) {
      const int64_t read = mike_.port->Read(buffer.data() + static_cast<size_t>(filled) * frameBytes,
                                             period - filled, kReadSliceMs);
      if (read < 0) break;  // the device has gone: no more buffers
      filled += static_cast<uint32_t>(read);
      if (filled < period) continue;
      Deliver(buffer.data(), period);
      filled = 0;
    }
  }

  void Deliver(uint8_t* data, uint32_t frames) {
    // A voice is an SDK object: none while the SDK is shut down, and a
    // callback never receives a null voice.
    if (!SdkInitialised()) return;
    TqVoiceRec* voice = nullptr;
    if (CreateVoiceRecord(data, frames, static_cast<int32_t>(format_.channels), static_cast<int32_t>(format_.bits),
                          &voice) != TQ_OK)
      return;
    t_delivering = &mike_;
    proc_(&mike_, voice, user_);
    t_delivering = nullptr;
    DeleteBufferRecord(voice);
  }

  TqMikeRec& mike_;
  const PcmFormat format_;
  const MikeVoiceProc proc_;
  void* const user_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TqResult CreateMike(TqDeviceMgrRec& manager, uint32_t index, TqMikeRec** out) {
  auto mike = std::make_unique<TqMikeRec>();
  mike->manager = &manager;
  const TqResult opened =
      OpenMikeSlot(manager, index, mike->slot, [&](const CaptureDevice& device, const CameraModelInfo&) {
        mike->port = OpenCapturePort(device.info);
        if (!mike->port) return TQ_E_DEVICE;
        mike->name = device.name;
        mike->path = device.path;
        return TQ_OK;
      });
  if (opened != TQ_OK) return opened;
  // Outside the list lock: asking a device about its formats takes time.
  {
    std::lock_guard<std::mutex> lock(mike->lock);
    mike->format = PreferredFormat(KnownFormats(*mike));
  }
  *out = mike.release();
  return TQ_OK;
}

TqMikeRec* CreateMikeOnPort(std::unique_ptr<AudioCapturePort> port, std::wstring name, std::wstring path) {
  auto mike = std::make_unique<TqMikeRec>();
  mike->port = std::move(port);
  mike->name = std::move(name);
  mike->path = std::move(path);
  std::lock_guard<std::mutex> lock(mike->lock);
  mike->format = PreferredFormat(KnownFormats(*mike));
  return mike.release();
}

void DestroyMike(TqMikeRec* mike) {
  CloseMikeStream(*mike);
  if (mike->manager) CloseMikeSlot(*mike->manager, mike->slot);
  delete mike;
}

bool InOwnMikeCallback(const TqMikeRec& mike) { return t_delivering == &mike; }

std::vector<PcmFormat> ListMikeFormats(TqMikeRec& mike) {
  std::lock_guard<std::mutex> lock(mike.lock);
  const std::vector<PcmFormat>& known = KnownFormats(mike);
  if (known.empty()) return {mike.format};
  return known;
}

PcmFormat CurrentMikeFormat(TqMikeRec& mike) {
  std::lock_guard<std::mutex> lock(mike.lock);
  return mike.format;
}

TqResult SetMikeFormat(TqMikeRec& mike, const PcmFormat& format) {
  if (!IsUsablePcm(format)) return TQ_E_BAD_ARGUMENT;
  std::lock_guard<std::mutex> lock(mike.lock);
  if (mike.capture) return TQ_E_BUSY;
  const std::vector<PcmFormat>& known = KnownFormats(mike);
  if (std::find(known.begin(), known.end(), format) == known.end()) return TQ_E_DEVICE;
  mike.format = format;
  return TQ_OK;
}

TqResult OpenMikeStream(TqMikeRec& mike, MikeVoiceProc proc, void* user) {
  if (InOwnMikeCallback(mike)) return TQ_E_BUSY;
  std::lock_guard<std::mutex> serial(mike.streamLock);
  std::lock_guard<std::mutex> lock(mike.lock);
  if (mike.capture) return TQ_E_BUSY;
  auto capture = std::make_unique<MikeCapture>(mike, mike.format, proc, user);
  if (!capture->Start()) return TQ_E_DEVICE;
  mike.capture = std::move(capture);
  return TQ_OK;
}

TqResult CloseMikeStream(TqMikeRec& mike) {
  // Stopping waits for the capture thread, which runs the callback.
  if (InOwnMikeCallback(mike)) return TQ_E_DEVICE;
  std::lock_guard<std::mutex> serial(mike.streamLock);
  MikeCapture* running = nullptr;
  {
    std::lock_guard<std::mutex> lock(mike.lock);
    running = mike.capture.get();
  }
  if (!running) return TQ_OK;
  // Not under `lock`: the callback being waited for may ask for the format.
  running->Stop();
  std::unique_ptr<MikeCapture> stopped;
  {
    std::lock_guard<std::mutex> lock(mike.lock);
    stopped = std::move(mike.capture);
  }
  return TQ_OK;
}

}  // namespace tq::capture
