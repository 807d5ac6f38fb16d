#pragma once
// The common checks every export makes before it does any work, in their
// fixed order: SDK initialised (19), handle present (4), arguments and output
// pointers (3), owning thread (6). Chain the checks in that order; the first
// failure wins and later checks are skipped:
//
//   if (TqResult r = tq::Gate().Handle(image).Out(width)) return r;
#include <cxxabi.h>

#include "TqBase.h"
#include "platform/Cancellation.h"

class QThread;

namespace tq {

// The result for the exception being handled: out of memory (the standard
// library's or the imaging libraries') is 7, anything else 1. Call only
// inside a catch.
TqResult CurrentExceptionResult() noexcept;

// Runs the work of an export, so that no exception ever crosses the C
// interface, with the caller's cancel held off (platform/Cancellation.h):
//
//   return tq::Guarded([&] { return SaveImage(*image, path); });
//
// The one thing that passes is the unwinding of a cancel that acted in a
// wait of the work: it ends the caller's thread. That unwinding carries no
// C++ object, so its handler binds a null reference, which the checked
// builds would report.
template <typename Work>
__attribute__((no_sanitize("null"))) TqResult Guarded(Work&& work) {
  const platform::CancelHold hold;
  try {
    return work();
  } catch (const abi::__forced_unwind&) {
    throw;
  } catch (...) {
    return CurrentExceptionResult();
  }
}

// True while the SDK is initialised (bit 0 of the flags word).
bool SdkInitialised();

class Gate {
 public:
  Gate() : result_(SdkInitialised() ? TQ_OK : TQ_E_NOT_INITIALISED) {}

  Gate& Handle(const void* handle) { return Fail(handle == nullptr, TQ_E_NULL_HANDLE); }
  Gate& Out(const void* pointer) { return Fail(pointer == nullptr, TQ_E_BAD_ARGUMENT); }
  Gate& In(const void* pointer) { return Fail(pointer == nullptr, TQ_E_BAD_ARGUMENT); }
  Gate& Arg(bool valid) { return Fail(!valid, TQ_E_BAD_ARGUMENT); }
  // Objects that report events are driven only from the thread that made them.
  Gate& Thread(const QThread* owner);

  operator TqResult() const { return result_; }

 private:
  Gate& Fail(bool failed, TqResult code) {
    if (result_ == TQ_OK && failed) result_ = code;
    return *this;
  }
  TqResult result_;
};

}  // namespace tq
