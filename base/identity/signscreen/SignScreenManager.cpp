/*
 * Talks to the sign-screen program through copy-data endpoints. The constructor opens a uniquely
 * named endpoint whose blocks go to OnBlock and then HandleEvent. Commands go through Deliver,
 * which sends a block and waits for the program's answer. Busy counts the handlings running on the
 * creating thread, so a Release made inside a callback only marks the manager and the last Busy to
 * end deletes it. canvas_ gathers the ink of stroke events, is handed to sign callbacks and is
 * copied out by CreateSignImage.
 */
#include "identity/signscreen/SignScreenManager.h"

#include <unistd.h>

#include <atomic>

#include "core/image/ImageRecord.h"
#include "platform/CopyData.h"

namespace {

// The timeout is shared by all managers and is atomic because SetCommandTimeout and commands may
// run on different threads.
std::atomic<int64_t> commandTimeoutMs{10000};
std::atomic<uint32_t> endpointCounter{0};

void Log(const wchar_t* format, const char* func, int32_t pageId) {
  TqWriteSdkMsg(L"Description", format, func, static_cast<unsigned>(pageId));
}

// The endpoint stops at once and is freed from the owner's event loop, so
// that it outlives a socket notice being delivered when its manager is freed.
void ReleaseEndpoint(platform::CopyDataEndpoint* endpoint) {
  if (!endpoint) return;
  endpoint->Close();
  QMetaObject::invokeMethod(endpoint, [endpoint] { delete endpoint; }, Qt::QueuedConnection);
}

std::string EndpointName() {
  // Names are unique within the process by pid and counter: the second manager in process 1234 is
  // "TqSignScreenMgr-1234-2".
  return "TqSignScreenMgr-" + std::to_string(getpid()) + "-" + std::to_string(++endpointCounter);
}

}  // namespace

// Counts a command or event handling on the creating thread; the last one to
// end frees a manager that was released meanwhile.
class TqSignScreenMgrRec::Busy {
 public:
  explicit Busy(TqSignScreenMgrRec* manager) : manager_(manager) {
    if (manager_) ++manager_->busy_;
  }
  ~Busy() {
    if (manager_ && --manager_->busy_ == 0 && manager_->released_) delete manager_;
  }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  TqSignScreenMgrRec* manager_;
};

TqSignScreenMgrRec::TqSignScreenMgrRec(const SignScreenCallbacks& callbacks)
    : callbacks_(callbacks), owner_(QThread::currentThread()), endpoint_(nullptr, ReleaseEndpoint) {
  auto* endpoint = new platform::CopyDataEndpoint(
      EndpointName(), [this](const platform::CopyDataBlock& block) { return OnBlock(block); });
  endpoint_.reset(endpoint);
  // Without an endpoint the manager still exists, but ShowPage and Command return TQ_E_NOT_OPEN.
  if (!endpoint->Ok()) {
    endpoint_.reset();
    return;
  }
  endpoint->SetDispatcher([this] {
    // Pending blocks are taken under Busy, so a callback that calls Release defers the delete
    // until they are done.
    Busy busy(this);
    endpoint_->TakePending();
  });
}

TqSignScreenMgrRec::~TqSignScreenMgrRec() = default;

void TqSignScreenMgrRec::Release(TqSignScreenMgrRec* manager) {
  // With nothing running, the delete happens at once; otherwise the callbacks are cleared so no
  // further callback reaches the caller.
  if (manager->busy_ == 0) {
    delete manager;
    return;
  }
  manager->released_ = true;
  manager->callbacks_ = {};
}

void TqSignScreenMgrRec::SetCommandTimeout(std::chrono::milliseconds timeout) { commandTimeoutMs = timeout.count(); }

std::optional<int64_t> TqSignScreenMgrRec::Deliver(const std::string& command) {
  // busy_ is used only from the creating thread. On other threads no endpoint is passed, so no
  // events are taken while waiting.
  const bool onOwner = QThread::currentThread() == owner_;
  platform::CopyDataBlock block{0, endpoint_->Name(), command};
  platform::CopyDataEndpoint* endpoint = onOwner ? endpoint_.get() : nullptr;
  std::optional<int64_t> answer;
  {
    Busy busy(onOwner ? this : nullptr);
    answer = platform::SendCopyData(tq::kSignScreenProgramEndpoint, block, endpoint,
                                    std::chrono::milliseconds(commandTimeoutMs.load()));
  }
  // The manager may be gone here (a callback released it meanwhile).
  if (answer) TqWriteSdkMsg(L"Description", L"show, pageid=%u", static_cast<unsigned>(*answer));
  return answer;
}

TqResult TqSignScreenMgrRec::ShowPage(const std::string& command, int32_t* pageId) {
  if (!endpoint_) return TQ_E_NOT_OPEN;
  const std::optional<int64_t> answer = Deliver(command);
  // A missing answer counts as page 0: an answer of 7 gives *pageId 7 and TQ_OK, no answer gives 0
  // and TQ_E_FAILED.
  const auto id = static_cast<int32_t>(answer.value_or(0));
  if (pageId) *pageId = id;
  return id != 0 ? TQ_OK : TQ_E_FAILED;
}

TqResult TqSignScreenMgrRec::Command(const std::string& command) {
  if (!endpoint_) return TQ_E_NOT_OPEN;
  return Deliver(command) ? TQ_OK : TQ_E_FAILED;
}

TqResult TqSignScreenMgrRec::CreateSignImage(TqAlphaImageRec** out) const {
  // There is no image until the first stroke with a valid area, and none again after a close or
  // update event freed it.
  if (!canvas_.image) return TQ_E_BAD_ARGUMENT;
  return tq::CloneImageRecord(*canvas_.image, out);
}

int64_t TqSignScreenMgrRec::OnBlock(const platform::CopyDataBlock& block) {
  // After Release the block is still answered with 1 but its event is ignored.
  if (!released_) HandleEvent(block.data.data(), block.data.size());
  return 1;
}

void TqSignScreenMgrRec::PageEvent(int32_t pageId, int32_t event, bool freeImage) {
  if (callbacks_.page) callbacks_.page(this, pageId, event, callbacks_.pageUser);
  // The image is freed after the callback, so the callback can still see it.
  if (freeImage) canvas_.FreeImage();
}

void TqSignScreenMgrRec::SignEvent(int32_t pageId, int32_t event) {
  if (callbacks_.sign) callbacks_.sign(this, pageId, event, canvas_.image, callbacks_.signUser);
}

void TqSignScreenMgrRec::EvalEvent(int32_t pageId, int32_t event, int32_t score) {
  if (callbacks_.eval) callbacks_.eval(this, pageId, event, score, callbacks_.evalUser);
}

void TqSignScreenMgrRec::HandleEvent(const char* data, size_t length) {
  TqWriteSdkMsg(L"Description", L"CSignScreenMgrImpl recv WM_COPYDATA");
  const tq::SignScreenEvent event = tq::ReadSignScreenEvent(data, length);
  const std::string& f = event.kind;
  const char* func = f.c_str();
  const int32_t page = event.pageId;
  const auto is = [&](const char* name, const char* alias = nullptr) { return f == name || (alias && f == alias); };
  // A callback may release the manager: it is kept until this returns.
  Busy busy(this);
  // The page event codes are: update 1, close 2 and timeout 3; only close and update free the
  // signature image.
  if (is("close")) {
    Log(L"%s, pageid=%u", func, page);
    PageEvent(page, 2, true);
  } else if (is("update")) {
    Log(L"%s, pageid=%u", func, page);
    PageEvent(page, 1, true);
  } else if (is("timeout")) {
    Log(L"%s, pageid=%u", func, page);
    PageEvent(page, 3, false);
  } else if (is("signelement", "ocx_signelement")) {
    // The point is drawn before the callback, so the sign callback gets the image with the new
    // ink.
    tq::ApplyStrokePoint(canvas_, event.stroke);
    Log(L"%s, pageid=%u", func, page);
    SignEvent(page, 0);
  } else if (is("resign", "ocx_resign")) {
    canvas_.Clear();
    Log(L"%s, pageid=%u", func, page);
    SignEvent(page, 1);
  } else if (is("signok", "ocx_signok")) {
    Log(L"%s, pageid=%u", func, page);
    SignEvent(page, 2);
  } else if (is("signcancel", "ocx_signcancel")) {
    canvas_.Clear();
    Log(L"%s, pageid=%u", func, page);
    SignEvent(page, 3);
  } else if (is("signenter") || is("signleave")) {
    // Entering or leaving the sign area clears the ink; signenter reports 4 and signleave 5.
    canvas_.Clear();
    Log(L"%s, pageid=%u", func, page);
    SignEvent(page, is("signenter") ? 4 : 5);
  } else if (is("signembed")) {
    Log(L"%s, pageid=%u", func, page);
    SignEvent(page, 6);
  } else if (is("eval", "ocx_eval") || is("evalok", "ocx_evalok")) {
    Log(L"%s, pageid=%u", func, page);
    // eval reports 0 and evalok reports 1, both carrying the score read from the event.
    EvalEvent(page, is("eval", "ocx_eval") ? 0 : 1, event.score);
  }
}
