#pragma once
// The certificate reader device: its three libraries, the camera's capture
// cycle and the events it reports on the thread that opened it.
//
// Threads: the opening thread owns the event target and runs every
// CertRecoCallback; the camera library calls the capture callback on its
// own thread, which parses a finished capture and queues the events. The
// camera reaches the device only through a 32-bit cookie looked up in a
// table under its lock, so a callback that comes after Close finds nothing.
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TqBase.h"
#include "identity/certreader/CertRecoApi.h"
#include "platform/EventTarget.h"
#include "platform/Library.h"

struct CertRecoInfoRec;

struct TqCertRecoDeviceRec {
 public:
  TqCertRecoDeviceRec();
  ~TqCertRecoDeviceRec();
  TqCertRecoDeviceRec(const TqCertRecoDeviceRec&) = delete;
  TqCertRecoDeviceRec& operator=(const TqCertRecoDeviceRec&) = delete;

  // 3, 14, 18, 1 as TqOpenCertRecoDevice says.
  TqResult Open(CertRecoCallback callback, void* user);
  // 1: never opened; 6: not the opening thread.
  TqResult Close();
  TqResult ReadInfo();
  QThread* OwnerThread() const { return target_ ? target_->OwnerThread() : nullptr; }

  // On the camera's thread: one picture file written.
  static void OnPicture(uint32_t cookie, const void* record, uint32_t unused);

  // What the parse needs of the device.
  const platform::SharedLibrary& Camera() const { return camera_; }
  const platform::SharedLibrary& Chip() const { return chip_; }
  const platform::SharedLibrary& Ocr() const { return ocr_; }
  const uint8_t* Entry() const { return entry_; }
  const std::string& ChipFolder() const { return chipFolder_; }

 private:
  struct Event {
    int32_t event;
    CertRecoInfoRec* info;
  };

  void Picture(const std::string& path);
  void Queue(int32_t event, CertRecoInfoRec* info);
  // Delivers the queued events on the opening thread.
  void Drain();
  void Unload();

  platform::SharedLibrary camera_, chip_, ocr_;
  uint8_t entry_[tq::certreco::kDeviceEntryBytes] = {};
  std::string chipFolder_;
  CertRecoCallback callback_ = nullptr;
  void* user_ = nullptr;
  uint32_t cookie_ = 0;
  std::unique_ptr<platform::EventTarget> target_;

  std::mutex lock_;
  std::vector<std::string> captured_;  // the current capture's files
  std::deque<Event> events_;           // made on the camera's thread, not yet delivered
};
