#pragma once
// The manager behind TqSignScreenMgr: sends the sign-screen program its
// commands and turns the program's events into the caller's callbacks and
// the signature image.
//
// The program is found by its endpoint "TqSignScreenMainFrame"; each command
// names the manager's own endpoint, to which the program sends its events.
// Both ends must be processes of this user.
//
// Threads: events are handled on the creating thread (its event loop). A
// command waits for the program's answer on the caller's thread; on the
// creating thread it takes the program's events meanwhile, so callbacks may
// run inside a command. A callback may destroy the manager: the record is
// then freed once the outermost command or event handling has returned.
#include <QThread>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "TqBase.h"
#include "identity/signscreen/SignScreenJson.h"
#include "identity/signscreen/SignStroke.h"

namespace platform {
class CopyDataEndpoint;
struct CopyDataBlock;
}  // namespace platform

struct SignScreenCallbacks {
  SignScreenPageCallback page = nullptr;
  void* pageUser = nullptr;
  SignScreenSignCallback sign = nullptr;
  void* signUser = nullptr;
  SignScreenEvalCallback eval = nullptr;
  void* evalUser = nullptr;
};

struct TqSignScreenMgrRec {
 public:
  explicit TqSignScreenMgrRec(const SignScreenCallbacks& callbacks);
  TqSignScreenMgrRec(const TqSignScreenMgrRec&) = delete;
  TqSignScreenMgrRec& operator=(const TqSignScreenMgrRec&) = delete;

  // Frees the manager now, or when the command or event handling it is
  // called from has returned. Creating thread only.
  static void Release(TqSignScreenMgrRec* manager);

  QThread* OwnerThread() const { return owner_; }

  // A page command: its answer is the page id (0 when not delivered).
  // 9: no endpoint; 1: not delivered or answered 0.
  TqResult ShowPage(const std::string& command, int32_t* pageId);
  // Any other command: 9, 1 (not delivered) or 0.
  TqResult Command(const std::string& command);
  // 3: no signature image.
  TqResult CreateSignImage(TqAlphaImageRec** out) const;

  // Handles one event's data (public for the fuzz harness).
  void HandleEvent(const char* data, size_t length);

  // How long a command waits for the program (10 s; tests shorten it).
  static void SetCommandTimeout(std::chrono::milliseconds timeout);

 private:
  class Busy;
  ~TqSignScreenMgrRec();
  std::optional<int64_t> Deliver(const std::string& command);
  int64_t OnBlock(const platform::CopyDataBlock& block);
  void PageEvent(int32_t pageId, int32_t event, bool freeImage);
  void SignEvent(int32_t pageId, int32_t event);
  void EvalEvent(int32_t pageId, int32_t event, int32_t score);

  SignScreenCallbacks callbacks_;
  QThread* owner_;
  std::unique_ptr<platform::CopyDataEndpoint, void (*)(platform::CopyDataEndpoint*)> endpoint_;
  tq::SignCanvas canvas_;
  int busy_ = 0;         // commands and event handlings running on the creating thread
  bool released_ = false;
};

namespace tq {

// The name of the program's endpoint.
inline constexpr char kSignScreenProgramEndpoint[] = "TqSignScreenMainFrame";

}  // namespace tq
