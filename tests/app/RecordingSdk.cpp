/*
 * Defines RecordingSdk's shared helpers and its larger calls. Record logs a name under callsLock
 * and then fires onCall. Make and Use wrap Record, so each call is logged before its result is
 * decided, even a failing one. SaveImage writes a real file, and CreateDeviceMgr reports the
 * scripted devices through the events sink before handing back the manager.
 */
#include "RecordingSdk.h"

#include <algorithm>
#include <fstream>

#include "platform/Text.h"

namespace scannertest {

std::vector<std::string> RecordingSdk::Only(const std::vector<std::string>& names) const {
  std::vector<std::string> picked;
  for (const std::string& call : calls)
    if (std::find(names.begin(), names.end(), call) != names.end()) picked.push_back(call);
  return picked;
}

TqResult RecordingSdk::Record(const std::string& name) {
  {
    std::lock_guard lock(callsLock);  // the recording worker calls in too
    calls.push_back(name);
  }
  // onCall runs after the lock is released, so a hook that makes further SDK calls can re-enter
  // Record.
  if (onCall) onCall(name);
  return TQ_OK;
}

TqResult RecordingSdk::Make(const std::string& name, bool exists, Handle* out) {
  Record(name);
  // A missing manager still counts as a logged call, and *out is left untouched.
  if (!exists) return TQ_E_NO_LIBRARY;
  *out = NewHandle();
  return TQ_OK;
}

TqResult RecordingSdk::Use(const std::string& name, const void* handle) {
  Record(name);
  return handle ? TQ_OK : TQ_E_NULL_HANDLE;
}

TqResult RecordingSdk::SaveImage(TqImage image, const std::wstring& path, int32_t) {
  const TqResult result = Use("SaveImage", image);
  if (result != TQ_OK) return result;
  if (saveFails) return TQ_E_IO;
  std::ofstream file(platform::WideToUtf8(path), std::ios::binary | std::ios::trunc);
  file << "picture";
  if (!file) return TQ_E_IO;
  saved.push_back(path);
  return TQ_OK;
}

TqResult RecordingSdk::CreateDeviceMgr(scanner::SdkEvents* events, Handle* out) {
  Record("CreateDeviceMgr");
  const Handle manager = NewHandle();
  for (int32_t i = 0; i < static_cast<int32_t>(cameraRoles.size()); ++i) events->DeviceChanged(manager, 1, i, 1);
  for (int32_t i = 0; i < audioDevices; ++i) events->DeviceChanged(manager, 2, i, 1);
  *out = manager;
  return TQ_OK;
}

}  // namespace scannertest
