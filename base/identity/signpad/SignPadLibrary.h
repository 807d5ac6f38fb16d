#pragma once
// What all sign pad managers and pads of the process share: the vendor
// library, the lock around every call into it, and the signing: the one pad
// that holds it, or none.
//
// Locks, never nested with each other except as stated: the registry lock
// (loading and the managers count); the library lock (every vendor call);
// the signing lock (the active pad), which the touch handler holds for its
// whole call, taking a pad's image lock inside it.
#include <mutex>

#include "identity/signpad/McuSignApi.h"
#include "platform/Library.h"

struct TqSignPadRec;

namespace tq {

struct SignPadLibrary {
  std::mutex registry;
  int managers = 0;
  platform::SharedLibrary library;
  std::mutex libraryLock;
  std::mutex signingLock;
  TqSignPadRec* activePad = nullptr;

  // The entry point `name`, null when the library lacks it.
  template <typename Function>
  Function Entry(const char* name) const {
    return library.Resolve<Function>(name);
  }
};

SignPadLibrary& SignPads();

// Loads the library for the first manager (false: it cannot be loaded) and
// counts the manager; the last Release unloads it.
bool AcquireSignPadLibrary();
void ReleaseSignPadLibrary();

// Vendor calls, each under the library lock; a missing entry point gives -1.
int SignPadDeviceStatus();
int SignPadCommand(int command);

// The handler the pads register with the library.
int SignPadTouch(int x, int y, int pressure, int type);

}  // namespace tq

#define TQ_SIGNPAD_ENTRY(name) SignPads().Entry<decltype(&name)>(#name)
