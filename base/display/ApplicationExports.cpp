// The application object for a caller without Qt of its own (a QApplication,
// so part of the window half).
#include "TqBase.h"
#include "core/ExportGate.h"
#include "platform/Application.h"
#include "platform/GuiApplication.h"

extern "C" {

TQAPI TqResult TqCreateApplication(void) {
  if (TqResult r = tq::Gate()) return r;
  return tq::Guarded([] {
    platform::AcquireApplication();
    return TQ_OK;
  });
}

TQAPI TqResult TqDestroyApplication(void) {
  if (TqResult r = tq::Gate()) return r;
  return tq::Guarded([&]() -> TqResult {
    if (!platform::HasApplication()) return TQ_OK;
    if (!platform::OnApplicationThread()) return TQ_E_WRONG_THREAD;
    platform::ReleaseApplication();
    return TQ_OK;
  });
}

}  // extern "C"
