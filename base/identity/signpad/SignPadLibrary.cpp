#include "identity/signpad/SignPadLibrary.h"

#include "core/sdk/SdkState.h"
#include "identity/signpad/SignPad.h"

namespace tq {

SignPadLibrary& SignPads() {
  static SignPadLibrary state;
  return state;
}

bool AcquireSignPadLibrary() {
  SignPadLibrary& pads = SignPads();
  std::lock_guard registry(pads.registry);
  if (pads.managers == 0 &&
      !pads.library.Open(platform::LibraryFileName(LibraryFolder(L"SignPadMgr") + "mcu_Sign.dll")))
    return false;
  ++pads.managers;
  return true;
}

void ReleaseSignPadLibrary() {
  SignPadLibrary& pads = SignPads();
  std::lock_guard registry(pads.registry);
  if (--pads.managers == 0) pads.library.Close();
}

int SignPadDeviceStatus() {
  std::lock_guard lock(SignPads().libraryLock);
  const auto call = TQ_SIGNPAD_ENTRY(GetDeviceStatus);
  return call ? call() : -1;
}

int SignPadCommand(int command) {
  std::lock_guard lock(SignPads().libraryLock);
  const auto call = TQ_SIGNPAD_ENTRY(SetCmdToDevice);
  return call ? call(command) : -1;
}

int SignPadTouch(int x, int y, int pressure, int type) {
  SignPadLibrary& pads = SignPads();
  // Held for the whole call, so that a pad that ends its signing (and may be
  // closed and freed next) is never touched after it did.
  std::lock_guard signing(pads.signingLock);
  if (pads.activePad) pads.activePad->OnTouch(x, y, pressure, type);
  return 0;
}

}  // namespace tq
