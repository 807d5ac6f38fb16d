#pragma once
// Errors that say the process or the system is out of descriptors or
// memory for now, not that anything is wrong with the peer. Retrying at
// once fails the same way, so the network threads wait a moment instead
// of spinning; the shortage passes when other work frees what it holds.
#include <cerrno>
#include <string>
#include <system_error>

#include "platform/Text.h"

namespace tq {

inline bool ShortOfResources(int error) {
  return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

// The system's words for `error`, for the log.
inline std::wstring ErrorText(int error) { return platform::Utf8ToWide(std::generic_category().message(error)); }

// How long a network thread waits after a shortage before trying again.
constexpr int kShortageWaitMs = 100;

}  // namespace tq
