/*
 * Runs a collector's single captures and its one detection loop, and carries each loop cycle's
 * result from a worker thread to the creating thread. Enable copies the request and its features,
 * bumps generation_ and starts Run, which calls Cycle about every 50 ms until stop_ is set. Cycle
 * captures under the family lock, classifies the result as no finger, the same finger or a new
 * finger, waits for the previous report to be handed back, then posts a heap Report that is also
 * listed in inFlight_. Deliver runs on the creating thread through the event target, calls the one
 * callback that is set unless the report is stale, frees the report and hands back. DisableDetect,
 * Close and the destructor each stop and join the worker before they free the loop's features or
 * the queued reports.
 */
#include "identity/collectors/FpCollector.h"

#include <chrono>
#include <cstring>
#include <cwchar>

#include "core/image/ImageRecord.h"
#include "core/objects/BufferRecord.h"
#include "identity/collectors/FpCollectorManager.h"

namespace {

// Carries a Report pointer in wParam; OnMessage acts on no other message.
constexpr uint32_t kReportMessage = platform::kUserMessage + 100;
// Rest between cycles; StopWorker's notify ends it early, but a cycle already running is finished
// first.
constexpr auto kPause = std::chrono::milliseconds(50);
// Buffer size in wide characters, terminator included.
constexpr size_t kSerialChars = TQ_FPCOLLECTOR_SERIAL_CHARS;

}  // namespace

using namespace tq;

// One cycle's result, made by the worker and freed by the event target
// after the callback (or by Close when it was never handled).
struct TqFpCollectorRec::Report {
  // The value of generation_ when the cycle began; Deliver skips the callback when a newer loop
  // has started since.
  uint32_t generation = 0;
  int32_t state = TQ_FP_NO_FINGER;
  TqImageRec* image = nullptr;
  TqBufferRec* buffer = nullptr;
  int32_t matchA = 0, matchB = 0;
  double similarityA = 0, similarityB = 0;

  ~Report() {
    DeleteImageRecord(image);
    DeleteBufferRecord(buffer);
  }
};

TqFpCollectorRec::TqFpCollectorRec(TqFpCollectorMgrRec* manager)
    : manager_(manager),
      target_(std::make_unique<platform::EventTarget>(
          [this](uint32_t message, uintptr_t wParam, intptr_t) { return OnMessage(message, wParam); })) {}

// alive_ is cleared first, so a Deliver whose callback destroyed this collector sees it and
// touches no member afterwards; the worker is joined before the queued reports are freed.
TqFpCollectorRec::~TqFpCollectorRec() {
  *alive_ = false;
  StopWorker();
  DropUnhandled();
}

void TqFpCollectorRec::DropUnhandled() {
  // Reports still queued are dropped with the target and freed here.
  target_.reset();
  // The worker pushes onto inFlight_ under signalLock_; both callers have stopped it before this
  // point.
  std::lock_guard signal(signalLock_);
  for (Report* report : inFlight_) delete report;
  inFlight_.clear();
}

TqResult TqFpCollectorRec::Close() {
  // Close does not delete the collector; the export deletes it only when this returns 0.
  if (!target_->OnOwnerThread()) return TQ_E_WRONG_THREAD;
  DisableDetect();
  DropUnhandled();
  // Once detached, the manager's CheckRemoval no longer reaches this collector through Unbind.
  manager_->DetachCollector(this);
  return TQ_OK;
}

int32_t TqFpCollectorRec::Index() {
  // Guarded because the manager's CheckRemoval writes index_ from its own thread through Unbind.
  std::lock_guard lock(indexLock_);
  return index_;
}

void TqFpCollectorRec::Unbind() {
  std::lock_guard lock(indexLock_);
  index_ = -1;
}

TqResult TqFpCollectorRec::GetSerialNumber(wchar_t* buffer, int32_t* length) {
  if (!buffer) return TQ_E_BAD_ARGUMENT;
  std::wstring text;
  {
    std::lock_guard family(manager_->FamilyLock());
    if (!manager_->Family().Serial(&text)) return TQ_E_DEVICE;
  }
  // A serial of kSerialChars characters or more is cut to kSerialChars - 1, leaving room for the
  // terminator. The default "00000000" yields a length of 9, as length counts the terminator.
  if (text.size() >= kSerialChars) text.resize(kSerialChars - 1);
  std::wmemcpy(buffer, text.c_str(), text.size() + 1);
  if (length) *length = static_cast<int32_t>(text.size() + 1);
  return TQ_OK;
}

TqResult TqFpCollectorRec::CreateImage(TqImageRec** out) {
  if (!out) return TQ_E_BAD_ARGUMENT;
  // A one-off capture that asks for no device template; it needs no running loop.
  FpCapture capture;
  FpCollectorFamily& family = manager_->Family();
  {
    std::lock_guard lock(manager_->FamilyLock());
    // A capture with no finger also counts as a device failure here.
    if (!family.Capture(capture, false)) return TQ_E_DEVICE;
  }
  // The image is built outside the family lock, because it reads only the local capture.
  TqImageRec* image = family.MakeImage(capture);
  if (!image) return TQ_E_NO_MEMORY;
  *out = image;
  return TQ_OK;
}

TqResult TqFpCollectorRec::Enable(const LoopRequest& request) {
  if (!request.bufferCallback && !request.compareCallback && !request.similarityCallback) return TQ_E_BAD_ARGUMENT;
  // Only libzkfp can do without a matcher: it has the reader's own templates.
  if (!request.matcher && !manager_->Family().PresentFromLoad()) return TQ_E_BAD_ARGUMENT;
  const bool twoFeatures = request.loop == Loop::kCompare || request.loop == Loop::kSimilarity;
  // Compare and similarity loops need at least one of the two features; either may be missing.
  if (twoFeatures && !request.featureA && !request.featureB) return TQ_E_BAD_ARGUMENT;
  // The negated form also rejects a NaN threshold.
  if (request.loop == Loop::kCompare && !(request.threshold >= 0 && request.threshold <= 1)) return TQ_E_BAD_ARGUMENT;
  if (!target_->OnOwnerThread()) return TQ_E_WRONG_THREAD;
  std::lock_guard detect(detectLock_);
  // At most one loop at a time; DisableDetect must come first.
  if (worker_.joinable()) return TQ_E_BUSY;
  TqBufferRec* copyA = nullptr;
  TqBufferRec* copyB = nullptr;
  if (request.featureA && CloneBufferRecord(*request.featureA, &copyA) != TQ_OK) return TQ_E_NO_MEMORY;
  if (request.featureB && CloneBufferRecord(*request.featureB, &copyB) != TQ_OK) {
    DeleteBufferRecord(copyA);
    return TQ_E_NO_MEMORY;
  }
  loop_ = request;
  // The caller's buffers are not kept; the worker reads only the copies in featureA_ and
  // featureB_.
  loop_.featureA = loop_.featureB = nullptr;
  featureA_ = copyA;
  featureB_ = copyB;
  // Any report of the previous loop that is still queued now carries an older generation, so
  // Deliver skips its callback.
  ++generation_;
  {
    std::lock_guard signal(signalLock_);
    stop_ = false;
    // Set to true so that the first cycle posts without waiting for a hand-back.
    handedBack_ = true;
  }
  // The thread starts only after every loop field is written, because the worker reads them
  // without a lock.
  worker_ = std::thread(&TqFpCollectorRec::Run, this);
  return TQ_OK;
}

TqResult TqFpCollectorRec::DisableDetect() {
  if (!target_->OnOwnerThread()) return TQ_E_WRONG_THREAD;
  std::lock_guard detect(detectLock_);
  StopWorker();
  loop_ = LoopRequest{};
  DeleteBufferRecord(featureA_);
  DeleteBufferRecord(featureB_);
  featureA_ = featureB_ = nullptr;
  return TQ_OK;
}

void TqFpCollectorRec::StopWorker() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard signal(signalLock_);
    // Setting stop_ under the lock and then notifying wakes both WaitHandBack and the pause in
    // Run.
    stop_ = true;
  }
  signal_.notify_all();
  worker_.join();
}

void TqFpCollectorRec::WaitHandBack() {
  std::unique_lock signal(signalLock_);
  signal_.wait(signal, [this] { return handedBack_ || stop_; });
  // Consumes the hand-back, so each report needs its own HandBack. After a stop it returns at once
  // and Cycle discards the report.
  handedBack_ = false;
}

void TqFpCollectorRec::HandBack() {
  {
    std::lock_guard signal(signalLock_);
    handedBack_ = true;
  }
  signal_.notify_all();
}

void TqFpCollectorRec::Run() {
  FpCapture capture;  // kept for the whole loop
  bool fingerDown = false;
  for (;;) {
    try {
      Cycle(capture, fingerDown);
    } catch (...) {
      // A cycle that runs out of memory is lost, not the process.
    }
    std::unique_lock signal(signalLock_);
    // True only once stop_ is set; a timeout starts the next cycle.
    if (signal_.wait_for(signal, kPause, [this] { return stop_; })) break;
  }
}

void TqFpCollectorRec::Cycle(FpCapture& capture, bool& fingerDown) {
  FpCollectorFamily& family = manager_->Family();
  auto report = std::make_unique<Report>();
  report->generation = generation_;
  // Without a matcher (libzkfp only) the reader's own template does the work.
  const bool ownTemplate = loop_.matcher == nullptr;
  bool finger;
  {
    std::lock_guard lock(manager_->FamilyLock());
    finger = family.Capture(capture, ownTemplate);
  }
  // fingerDown makes a finger resting on the sensor report NEW_FINGER once, then SAME_FINGER on
  // each cycle until it is lifted.
  if (!finger) {
    WaitHandBack();
    report->state = TQ_FP_NO_FINGER;
    fingerDown = false;
  } else if (fingerDown) {
    WaitHandBack();
    report->state = TQ_FP_SAME_FINGER;
  } else {
    NewFinger(capture, *report);  // overlaps the handling of the previous report
    WaitHandBack();
    report->state = TQ_FP_NEW_FINGER;
    fingerDown = true;
  }
  {
    std::lock_guard signal(signalLock_);
    // Returning here lets the unique_ptr free the report.
    if (stop_) return;  // the report would go to a loop that has ended
    // Listed before posting, so DropUnhandled can free it if it is never delivered; release then
    // hands ownership to the message.
    inFlight_.push_back(report.get());
  }
  target_->Post(kReportMessage, reinterpret_cast<uintptr_t>(report.release()));
}

void TqFpCollectorRec::NewFinger(const FpCapture& capture, Report& report) {
  FpCollectorFamily& family = manager_->Family();
  report.image = family.MakeImage(capture);
  // Without an image the report still goes out as NEW_FINGER, with no buffer and zero results.
  if (!report.image) return;
  TqFpMgr matcher = loop_.matcher;
  if (!matcher) {
    // libzkfp: the reader's template is the feature and its database scores.
    const auto score = [&](const TqBufferRec* stored) -> int32_t {
      // A missing feature scores -1, which the code below turns into no match or 0.
      if (!stored) return -1;
      std::lock_guard lock(manager_->FamilyLock());
      return family.MatchScore(capture.deviceTemplate, stored->data, stored->size);
    };
    if (loop_.loop == Loop::kTemplate || loop_.loop == Loop::kFeature) {
      const std::vector<uint8_t>& bytes = capture.deviceTemplate;
      if (!bytes.empty() &&
          CreateBufferRecord(nullptr, static_cast<uint32_t>(bytes.size()), &report.buffer) == TQ_OK)
        std::memcpy(report.buffer->data, bytes.data(), bytes.size());
    } else {
      const int32_t scoreA = score(featureA_), scoreB = score(featureB_);
      if (loop_.loop == Loop::kCompare) {
        // The database score is scaled by 1000. For example, a score of 720 against a threshold of
        // 0.7 gives 0.72 >= 0.7, so matchA is 1; a negative score is never a match.
        report.matchA = scoreA >= 0 && scoreA / 1000.0 >= loop_.threshold;
        report.matchB = scoreB >= 0 && scoreB / 1000.0 >= loop_.threshold;
      } else {
        report.similarityA = scoreA >= 0 ? scoreA / 1000.0 : 0.0;
        report.similarityB = scoreB >= 0 ? scoreB / 1000.0 : 0.0;
      }
    }
    return;
  }
  int32_t quality = 0;
  TqBufferRec* feature = nullptr;
  // Quality is asked for only in the template loop. In template and feature loops the feature goes
  // to report.buffer and is freed with the report; otherwise it is freed at the end.
  TqDetectFp(matcher, report.image, loop_.loop == Loop::kTemplate ? &quality : nullptr, &feature);
  if (loop_.loop == Loop::kTemplate || loop_.loop == Loop::kFeature) {
    report.buffer = feature;
    return;
  }
  // No feature was extracted, so every result stays 0.
  if (!feature) return;
  if (loop_.loop == Loop::kCompare) {
    // A failed comparison (for instance against a feature not given) leaves 0.
    if (featureA_ && TqCompareFpFeature(matcher, feature, featureA_, loop_.threshold, &report.matchA) != TQ_OK)
      report.matchA = 0;
    if (featureB_ && TqCompareFpFeature(matcher, feature, featureB_, loop_.threshold, &report.matchB) != TQ_OK)
      report.matchB = 0;
  } else {
    if (featureA_ && TqGetFpFeatureSimilarity(matcher, feature, featureA_, &report.similarityA) != TQ_OK)
      report.similarityA = 0;
    if (featureB_ && TqGetFpFeatureSimilarity(matcher, feature, featureB_, &report.similarityB) != TQ_OK)
      report.similarityB = 0;
  }
  DeleteBufferRecord(feature);
}

intptr_t TqFpCollectorRec::OnMessage(uint32_t message, uintptr_t wParam) {
  if (message == kReportMessage) Deliver(reinterpret_cast<Report*>(wParam));
  return 0;
}

// The callback may disable the loop, start another, or read the collector;
// nothing of the loop is used after it returns but the hand-back.
void TqFpCollectorRec::Deliver(Report* report) {
  std::unique_ptr<Report> owned(report);
  {
    std::lock_guard signal(signalLock_);
    // Removed from the list first, so DropUnhandled cannot free the report a second time.
    std::erase(inFlight_, report);
  }
  // A report from an earlier loop, or one that arrives after DisableDetect, is freed and handed
  // back without any callback.
  if (report->generation == generation_ && worker_.joinable()) {
    // Copies are taken because the callback may overwrite loop_ or destroy the collector.
    const LoopRequest loop = loop_;
    const std::shared_ptr<bool> alive = alive_;
    if (loop.bufferCallback)
      loop.bufferCallback(this, report->state, report->image, report->buffer, loop.user);
    else if (loop.compareCallback)
      loop.compareCallback(this, report->state, report->image, report->matchA, report->matchB, loop.user);
    else if (loop.similarityCallback)
      loop.similarityCallback(this, report->state, report->image, report->similarityA, report->similarityB,
                              loop.user);
    // When the collector is gone, only the report is freed by owned. There is no HandBack, because
    // the destructor has already joined the worker.
    if (!*alive) return;
  }
  // The image given to the callback is freed here, so the callback must not keep it; only after
  // this is the worker released.
  owned.reset();
  HandBack();
}
