#pragma once
// A sign pad handle: turns the pad's pen samples into a signature image
// 1280 pixels wide, drawn in black on white with a pressure-dependent pen,
// and reports strokes and the pad's clear, confirm and cancel events to the
// caller on the thread that created the handle.
//
// Threads: the touch handler runs on the vendor library's thread with the
// signing lock held; everything else on the creating thread. The image lock
// orders the touch handler against Trigger (both change the image and the
// stroke points only while holding it).
#include <QThread>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "TqBase.h"
#include "identity/signpad/McuSignApi.h"
#include "platform/EventTarget.h"

struct TqSignPadMgrRec;

struct TqSignPadRec {
 public:
  explicit TqSignPadRec(TqSignPadMgrRec* manager);
  ~TqSignPadRec();
  TqSignPadRec(const TqSignPadRec&) = delete;
  TqSignPadRec& operator=(const TqSignPadRec&) = delete;

  // Reads the device information, registers the touch handler and makes
  // the image.
  void Bind();
  // Ends a signing of this pad (the caller gets event 3 first), frees what
  // is queued and removes the touch handler. Creating thread only.
  TqResult Close();

  int32_t Index();
  // A removal of the device: 0 becomes -1; a pad already removed stays -1.
  void AdjustForRemoval();

  // 3: null callback; 14: a signing runs in the process; 13: the pad refused.
  TqResult Start(SignPadCallback callback, void* user);
  // 3: event not 1..3; 9: no signing on this pad; 13: the pad refused.
  TqResult Trigger(int32_t event);

  QThread* OwnerThread() const { return target_->OwnerThread(); }

  // On the library's thread, with the signing lock held and this pad active.
  void OnTouch(int x, int y, int pressure, int type);

  // The image height for a pad rectangle, 0 when no image is made (an empty
  // or absurd rectangle).
  static int32_t ImageHeightFor(int32_t left, int32_t top, int32_t right, int32_t bottom);

 private:
  struct Point {
    int32_t x = 0;
    int32_t y = 0;
  };

  intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
  // Delivers one event with its image copy (which it frees).
  void Deliver(int32_t event, TqImageRec* copy);
  void EndSigning();
  void FillWhite();
  TqImageRec* CopyImage() const;
  void DrawSample(int x, int y, int pressure);

  TqSignPadMgrRec* manager_;
  std::unique_ptr<platform::EventTarget> target_;
  std::mutex indexLock_;
  int32_t index_ = -1;
  std::array<uint8_t, tq::kSignPadInfoBytes> info_{};
  int32_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0, maxPressure_ = 0;
  SignPadCallback callback_ = nullptr;
  void* user_ = nullptr;
  std::mutex imageLock_;
  TqImageRec* image_ = nullptr;
  std::array<Point, 4> points_{};
  bool inStroke_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
