#pragma once
// The reader behind TqIdReader: one device of a manager. It reads a card on
// demand, or watches the device on a worker thread (detecting or reading,
// one loop at a time) and reports each newly placed card through its event
// target on the thread that created it.
//
// The worker never calls the user: it posts to the event target, and read
// records wait in the reader's own queue until the target's handler hands
// them to the callback, so records still queued when the reader closes are
// freed without a callback.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "TqBase.h"
#include "identity/CardBlocks.h"
#include "identity/IdInfoRecord.h"
#include "platform/EventTarget.h"

class QThread;
struct TqIdReaderMgrRec;

struct TqIdReaderRec {
 public:
  // Owned by the calling thread. `device` is the family's token of the
  // device at `index`.
  TqIdReaderRec(TqIdReaderMgrRec* manager, int32_t index, int32_t device);
  ~TqIdReaderRec();
  TqIdReaderRec(const TqIdReaderRec&) = delete;
  TqIdReaderRec& operator=(const TqIdReaderRec&) = delete;

  // Stops the loop, frees undelivered records, leaves the manager. 6: not
  // the creating thread.
  TqResult Close();
  int32_t Index();
  // Under the manager lock, when the device at `removed` went: -1 for that
  // device, one less for the later ones.
  void AdjustForRemoval(int32_t removed);
  // 13: the module does not answer. `buffer` receives at most
  // TQ_IDREADER_SERIAL_CHARS characters with the terminator.
  TqResult GetSerialNumber(wchar_t* buffer, int32_t* length);
  // 3: null callback; 6: wrong thread; 14: a loop runs.
  TqResult StartDetect(IdCardDetectCallback callback, void* user);
  TqResult StartRead(IdCardReadCallback callback, void* user);
  // 6: wrong thread; 0 when the loop does not run.
  TqResult StopDetect();
  TqResult StopRead();
  // 13: no card or the read failed.
  TqResult ReadCard(IdInfoRec** out);

  QThread* OwnerThread() const { return target_->OwnerThread(); }
  // Records read and posted but not yet handed to the callback.
  size_t Undelivered();

 private:
  enum class Loop { kNone, kDetect, kRead };

  intptr_t OnMessage(uint32_t message);
  TqResult Start(Loop loop, IdCardDetectCallback detect, IdCardReadCallback read, void* user);
  TqResult Stop(Loop loop);
  void Run(Loop loop);
  // One cycle of a loop; `previous` is whether a card lay there in the last
  // cycle that counted, `failedReads` the reads of this placement that failed.
  void Cycle(Loop loop, bool& previous, int& failedReads);
  IdInfoRec* ParseCard(const tq::CardBlocks& blocks);
  void Deliver(IdInfoRec* info);
  bool WaitForStop(int milliseconds);

  TqIdReaderMgrRec* manager_;
  const int32_t device_;
  std::mutex indexLock_;
  int32_t index_;
  std::unique_ptr<platform::EventTarget> target_;

  Loop loop_ = Loop::kNone;  // owner thread only
  std::thread worker_;
  IdCardDetectCallback detectCallback_ = nullptr;
  IdCardReadCallback readCallback_ = nullptr;
  void* user_ = nullptr;

  std::mutex stopLock_;
  std::condition_variable stopSignal_;
  bool stopRequested_ = false;

  std::mutex queueLock_;
  std::deque<IdInfoRec*> delivered_;  // read records posted and not yet handed over
};
