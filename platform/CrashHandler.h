#pragma once
// The last word of a crashing process: handlers for the fatal signals
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) that write a crash report
// (signal, registers, backtrace, memory map) to a file fixed at installation,
// then end the process with exit status 128 + the signal number.
//
// Everything the handler needs is prepared when it is installed; the handler
// itself reads no settings, allocates nothing and takes no lock: only
// open/write/close on the pre-formatted path, the local unwinder and _exit.
// It runs on an alternate stack (of the installing thread), so a stack
// overflow there is reported too.
#include <string>

namespace platform {

// Installs the handlers (or replaces the report path of installed ones).
// An empty path writes no report; the process still ends quietly. False when
// the path is too long to keep.
bool InstallCrashHandler(const std::string& reportPath);

// Restores the handlers that were in place before installation.
void RemoveCrashHandler();

}  // namespace platform
