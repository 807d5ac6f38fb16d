#pragma once
// The program's run from start to end: one instance per user, the SDK
// started, the main window and its event loop, and everything undone in the
// reverse order. Returns the process's exit code (always 0).
#include "app/sdk/Sdk.h"

namespace scanner {

// The name shared by every start of the program (its lock and its socket).
inline constexpr wchar_t kInstanceName[] = L"{FF887E70-2E1F-4C9A-9722-C499595D454D}";

// Needs the QApplication; `sdk` is what the program calls.
int RunScanner(Sdk& sdk);

}  // namespace scanner
