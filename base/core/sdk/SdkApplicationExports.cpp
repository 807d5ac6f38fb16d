// What a caller without Qt of its own needs: the event loop of the
// application object (made by display/ApplicationExports.cpp) and font
// descriptions.
#include <new>

#include "TqBase.h"
#include "core/ExportGate.h"
#include "core/sdk/LiveFonts.h"
#include "platform/Application.h"

extern "C" {

TQAPI TqResult TqRunEventLoop(int32_t* exitCode) {
  if (TqResult r = tq::Gate()) return r;
  return tq::Guarded([&]() -> TqResult {
    if (!platform::HasApplication()) return TQ_E_FAILED;
    if (!platform::OnApplicationThread()) return TQ_E_WRONG_THREAD;
    const int code = platform::RunEventLoop();
    if (exitCode) *exitCode = code;
    return TQ_OK;
  });
}

TQAPI TqResult TqQuitEventLoop(int32_t exitCode) {
  if (TqResult r = tq::Gate()) return r;
  return tq::Guarded([&]() -> TqResult {
    if (!platform::HasApplication()) return TQ_E_FAILED;
    return platform::QuitEventLoop(exitCode) ? TQ_OK : TQ_E_FAILED;
  });
}

TQAPI TqResult TqProcessEvents(int32_t timeoutMs) {
  if (TqResult r = tq::Gate().Arg(timeoutMs >= 0)) return r;
  return tq::Guarded([&]() -> TqResult {
    if (!platform::HasApplication()) return TQ_E_FAILED;
    platform::ProcessEventsFor(timeoutMs);
    return TQ_OK;
  });
}

TQAPI TqResult TqCreateFont(const TqFontInfo* info, TqFont* font) {
  if (TqResult r = tq::Gate().In(info).Out(font)) return r;
  return tq::Guarded([&]() -> TqResult {
    auto* record = new (std::nothrow) TqFontRec{*info};
    if (!record) return TQ_E_NO_MEMORY;
    // The face name is read as a terminated string later on.
    record->info.faceName[sizeof record->info.faceName / sizeof(wchar_t) - 1] = L'\0';
    tq::RegisterFont(record);
    *font = record;
    return TQ_OK;
  });
}

TQAPI TqResult TqDestroyFont(TqFont font) {
  if (TqResult r = tq::Gate().Handle(font)) return r;
  return tq::Guarded([&]() -> TqResult {
    // A font destroyed twice, or never made here, is left alone.
    if (!tq::UnregisterFont(font)) return TQ_E_BAD_ARGUMENT;
    delete font;
    return TQ_OK;
  });
}

}  // extern "C"
