/*
 * Runs one ID card reader. ReadCard reads on demand, while StartDetect or StartRead spawn a worker
 * that polls the device under the family lock. The worker never calls the user. It posts to an
 * event target owned by the creating thread, whose OnMessage invokes the callbacks. Read records
 * pass from worker to handler through delivered_ under queueLock_. Start, Stop and Close belong to
 * the owner thread, and Stop joins the worker before clearing the callbacks and freeing queued
 * records.
 */
#include "identity/readers/IdReader.h"

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <new>
#include <string>

#include "identity/VendorText.h"
#include "identity/readers/IdReaderManager.h"

namespace {

// Two distinct message ids, told apart in OnMessage.
constexpr uint32_t kCardDetectedMessage = platform::kUserMessage + 100;
constexpr uint32_t kCardReadMessage = platform::kUserMessage + 101;
// The pause between cycles; a Stop notifies the wait and ends it early.
constexpr int kPollMs = 50;
// Reads of one placement that may fail before the reader waits for the card
// to be lifted: a card that is still sliding into place usually reads on the
// next cycle, one that never reads should not keep the family busy.
constexpr int kReadAttempts = 5;

}  // namespace

using namespace tq;

TqIdReaderRec::TqIdReaderRec(TqIdReaderMgrRec* manager, int32_t index, int32_t device)
    : manager_(manager),
      device_(device),
      index_(index),
      target_(std::make_unique<platform::EventTarget>(
          [this](uint32_t message, uintptr_t, intptr_t) { return OnMessage(message); })) {}

TqIdReaderRec::~TqIdReaderRec() {
  if (worker_.joinable()) Stop(loop_);
}

TqResult TqIdReaderRec::Close() {
  if (!target_->OnOwnerThread()) return TQ_E_WRONG_THREAD;
  // The loop is stopped before target_ goes, so the worker cannot post to a destroyed target.
  Stop(loop_);
  target_.reset();
  manager_->DetachReader(this);
  return TQ_OK;
}

int32_t TqIdReaderRec::Index() {
  std::lock_guard lock(indexLock_);
  return index_;
}

// For example, with readers at 0, 1 and 2 and device 1 removed, the reader at 1 becomes -1 and the
// one at 2 becomes 1; 0 stays.
void TqIdReaderRec::AdjustForRemoval(int32_t removed) {
  std::lock_guard lock(indexLock_);
  if (index_ == removed) index_ = -1;
  else if (index_ > removed) --index_;
}

TqResult TqIdReaderRec::GetSerialNumber(wchar_t* buffer, int32_t* length) {
  if (!buffer) return TQ_E_BAD_ARGUMENT;
  IdReaderFamily& family = manager_->Family();
  const size_t bytes = family.Traits().serialBytes;
  // One byte more than the vendor is promised, so that a text filling its
  // whole buffer still ends inside ours.
  std::string text(bytes + 1, '\0');
  {
    std::lock_guard lock(manager_->FamilyLock());
    if (!family.QuerySerial(device_, text.data())) return TQ_E_DEVICE;
  }
  std::wstring wide = VendorTextToWide(text.data(), bytes);
  if (wide.size() >= TQ_IDREADER_SERIAL_CHARS) wide.resize(TQ_IDREADER_SERIAL_CHARS - 1);
  std::wmemcpy(buffer, wide.c_str(), wide.size() + 1);
  if (length) *length = static_cast<int32_t>(wide.size() + 1);
  return TQ_OK;
}

TqResult TqIdReaderRec::StartDetect(IdCardDetectCallback callback, void* user) {
  return Start(Loop::kDetect, callback, nullptr, user);
}

TqResult TqIdReaderRec::StartRead(IdCardReadCallback callback, void* user) {
  return Start(Loop::kRead, nullptr, callback, user);
}

TqResult TqIdReaderRec::StopDetect() { return Stop(Loop::kDetect); }
TqResult TqIdReaderRec::StopRead() { return Stop(Loop::kRead); }

TqResult TqIdReaderRec::Start(Loop loop, IdCardDetectCallback detect, IdCardReadCallback read, void* user) {
  if (!detect && !read) return TQ_E_BAD_ARGUMENT;
  if (!target_->OnOwnerThread()) return TQ_E_WRONG_THREAD;
  if (loop_ != Loop::kNone) return TQ_E_BUSY;
  detectCallback_ = detect;
  readCallback_ = read;
  user_ = user;
  {
    std::lock_guard lock(stopLock_);
    // Reset before the worker starts; otherwise a stop left from the previous loop would end the
    // new one after its first cycle.
    stopRequested_ = false;
  }
  worker_ = std::thread(&TqIdReaderRec::Run, this, loop);
  // loop_ is read only on the owner thread; the worker gets its loop as an argument.
  loop_ = loop;
  return TQ_OK;
}

TqResult TqIdReaderRec::Stop(Loop loop) {
  if (target_ && !target_->OnOwnerThread()) return TQ_E_WRONG_THREAD;
  // Stopping a loop that is not running, such as StopDetect during a read loop, does nothing and
  // succeeds.
  if (loop == Loop::kNone || loop_ != loop) return TQ_OK;
  {
    std::lock_guard lock(stopLock_);
    stopRequested_ = true;
  }
  stopSignal_.notify_all();
  // Joined before the callbacks are cleared. Messages handled after this find null callbacks or an
  // empty queue.
  worker_.join();
  loop_ = Loop::kNone;
  detectCallback_ = nullptr;
  readCallback_ = nullptr;
  user_ = nullptr;
  // Cards read for the callback just cleared are not handed to a later one.
  std::deque<IdInfoRec*> undelivered;
  {
    std::lock_guard lock(queueLock_);
    undelivered.swap(delivered_);
  }
  for (IdInfoRec* info : undelivered) DeleteIdInfo(info);
  return TQ_OK;
}

size_t TqIdReaderRec::Undelivered() {
  std::lock_guard lock(queueLock_);
  return delivered_.size();
}

bool TqIdReaderRec::WaitForStop(int milliseconds) {
  std::unique_lock lock(stopLock_);
  stopSignal_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return stopRequested_; });
  return stopRequested_;
}

void TqIdReaderRec::Run(Loop loop) {
  bool previous = false;
  int failedReads = 0;
  do {
    // A cycle that runs out of memory is lost, not the process.
    try {
      Cycle(loop, previous, failedReads);
    } catch (...) {
      // Treating the card as absent makes the next cycle see a rising edge again.
      previous = false;
    }
  } while (!WaitForStop(kPollMs));
}

// Trace in read mode: a card is placed and its read fails, so failedReads becomes 1 and previous
// stays false, and the next cycle retries. At the fifth failure failedReads reaches 5 and previous
// becomes true. No more reads happen until the card is lifted, which resets failedReads.
void TqIdReaderRec::Cycle(Loop loop, bool& previous, int& failedReads) {
  IdReaderFamily& family = manager_->Family();
  auto blocks = std::make_unique<CardBlocks>();
  bool present = false, rising = false, read = false;
  {
    std::lock_guard lock(manager_->FamilyLock());
    present = family.CardPresent(device_);
    rising = present && !previous;
    if (loop == Loop::kRead && rising) read = family.ReadBlocks(device_, blocks.get());
  }
  if (loop == Loop::kDetect) {
    if (rising) target_->Post(kCardDetectedMessage);
    previous = present;
    return;
  }
  if (rising && read) {
    if (IdInfoRec* info = ParseCard(*blocks)) Deliver(info);
  }
  // Called after every read-loop cycle, outside the family lock.
  family.EndRead();
  if (!present || read) failedReads = 0;
  // A read that failed at placement is tried again in the next cycles while
  // the card stays, up to kReadAttempts in all.
  if (rising && !read && ++failedReads < kReadAttempts) {
    previous = false;
    return;
  }
  previous = present;
}

IdInfoRec* TqIdReaderRec::ParseCard(const CardBlocks& blocks) {
  IdInfoRec* info = NewIdInfo();
  // A failed allocation and a Parse that throws both give null; in the second case the record is
  // freed.
  if (!info) return nullptr;
  try {
    manager_->Family().Parse(blocks, manager_->Backgrounds(), info);
  } catch (...) {
    DeleteIdInfo(info);
    return nullptr;
  }
  return info;
}

void TqIdReaderRec::Deliver(IdInfoRec* info) {
  {
    std::lock_guard lock(queueLock_);
    // Queued before the post, so each message pops the record that caused it.
    delivered_.push_back(info);
  }
  target_->Post(kCardReadMessage);
}

intptr_t TqIdReaderRec::OnMessage(uint32_t message) {
  if (message == kCardDetectedMessage) {
    if (detectCallback_) detectCallback_(this, user_);
  } else if (message == kCardReadMessage) {
    IdInfoRec* info = nullptr;
    {
      std::lock_guard lock(queueLock_);
      // Empty when Stop freed the queue after this message was posted.
      if (delivered_.empty()) return 0;
      info = delivered_.front();
      delivered_.pop_front();
    }
    // The callback may destroy the reader: nothing of it is touched after.
    if (readCallback_) readCallback_(this, info, user_);
    DeleteIdInfo(info);
  }
  return 0;
}

TqResult TqIdReaderRec::ReadCard(IdInfoRec** out) {
  if (!out) return TQ_E_BAD_ARGUMENT;
  IdReaderFamily& family = manager_->Family();
  auto blocks = std::make_unique<CardBlocks>();
  bool read;
  {
    std::lock_guard lock(manager_->FamilyLock());
    // Its outcome is not checked; only ReadBlocks decides success.
    family.FindAndSelect(device_);
    read = family.ReadBlocks(device_, blocks.get());
  }
  if (!read) return TQ_E_DEVICE;
  IdInfoRec* info = ParseCard(*blocks);
  family.EndRead();
  // This covers both a failed allocation and a Parse that threw.
  if (!info) return TQ_E_NO_MEMORY;
  *out = info;
  return TQ_OK;
}
