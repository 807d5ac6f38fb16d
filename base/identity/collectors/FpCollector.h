#pragma once
// The collector behind TqFpCollector: single captures, and one detection
// loop at a time on a worker thread that reports each cycle to the creating
// thread through the collector's event target.
//
// Hand-back: the worker makes its next report only after the creating
// thread has returned from the callback of the previous one, so at most one
// report per collector is queued or being handled, and a slow callback slows
// the loop instead of filling the queue.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TqBase.h"
#include "identity/collectors/FpCollectorFamily.h"
#include "platform/EventTarget.h"

struct TqFpCollectorMgrRec;

struct TqFpCollectorRec {
 public:
  enum class Loop { kNone, kTemplate, kFeature, kCompare, kSimilarity };

  // What an Enable call asks for; the features are copied.
  struct LoopRequest {
    Loop loop = Loop::kNone;
    TqFpMgr matcher = nullptr;
    const TqBufferRec* featureA = nullptr;
    const TqBufferRec* featureB = nullptr;
    double threshold = 0;
    FpCollectorBufferCallback bufferCallback = nullptr;  // template and feature loops
    FpCollectorCompareCallback compareCallback = nullptr;
    FpCollectorSimilarityCallback similarityCallback = nullptr;
    void* user = nullptr;
  };

  explicit TqFpCollectorRec(TqFpCollectorMgrRec* manager);
  ~TqFpCollectorRec();
  TqFpCollectorRec(const TqFpCollectorRec&) = delete;
  TqFpCollectorRec& operator=(const TqFpCollectorRec&) = delete;

  // 6: not the creating thread. Stops the loop and frees queued reports.
  TqResult Close();
  int32_t Index();
  TqResult GetSerialNumber(wchar_t* buffer, int32_t* length);
  TqResult CreateImage(TqImageRec** out);
  // 3, 6, 14 as the Enable exports say.
  TqResult Enable(const LoopRequest& request);
  // 6: not the creating thread; 0 also when no loop runs.
  TqResult DisableDetect();

  // The manager's removal: the sensor is gone for good for this handle.
  // Called with the manager lock held.
  void Unbind();
  QThread* OwnerThread() const { return target_ ? target_->OwnerThread() : nullptr; }

 private:
  struct Report;

  void Run();
  void Cycle(tq::FpCapture& capture, bool& fingerDown);
  void NewFinger(const tq::FpCapture& capture, Report& report);
  // Waits until the previous report was handed back (or a stop).
  void WaitHandBack();
  void HandBack();
  intptr_t OnMessage(uint32_t message, uintptr_t wParam);
  void Deliver(Report* report);
  void StopWorker();
  // Frees the reports that were posted and never handled.
  void DropUnhandled();

  TqFpCollectorMgrRec* manager_;
  std::mutex indexLock_;
  int32_t index_ = 0;
  std::unique_ptr<platform::EventTarget> target_;
  // Cleared when the collector is destroyed; a callback may destroy it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  // Loop fields: written on the creating thread while no worker runs, read
  // by the worker while it runs.
  std::mutex detectLock_;
  LoopRequest loop_;
  TqBufferRec* featureA_ = nullptr;
  TqBufferRec* featureB_ = nullptr;
  std::thread worker_;
  // Counts the loops started, so that a report of an earlier loop still
  // queued is never handed to a later loop's callback.
  uint32_t generation_ = 0;

  // Hand-back and stop events, with the stop flag.
  std::mutex signalLock_;
  std::condition_variable signal_;
  bool handedBack_ = true;
  bool stop_ = false;
  std::vector<Report*> inFlight_;  // posted and not yet handled
};
