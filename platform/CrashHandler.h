#pragma once
// The last word of a crashing process: handlers for the fatal signals
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) that write a crash report
// (signal, registers, backtrace, memory map) to a file fixed at installation,
// then let the signal take its default course, so the process dies by it
// (its parent sees which signal, and a core dump is made where enabled).
//
// Only signals that nothing else handles get the handler: one the program
// (or a library it loaded first) already catches or ignores is left to it.
//
// Everything the handler needs is prepared when it is installed; the handler
// itself reads no settings, allocates nothing and takes no lock: only
// open/write/close on the pre-formatted path, the local unwinder and _exit.
// The report goes only into a regular file (a link to one is followed); a
// FIFO, socket, device or directory at the path gets nothing, and whatever
// is there, the process dies by its signal.
//
// It runs on an alternate stack, so a stack overflow is reported too: the
// installing thread gets one of ours when it has none, a stack of its own
// (each thread that installs gets another), and loses it again on removal
// from that thread. Removed from another thread, the installing thread keeps
// it until it ends, as nothing tells whether it is in use; a handler of the
// program's may run on it meanwhile. A thread's own alternate stack is left
// in place, and the handler runs on that one.
#include <string>

namespace platform {

// Installs the handler for each of those signals whose action is the
// default (or replaces the report path of an installed handler). An empty
// path writes no report. False when the path is too long to keep.
bool InstallCrashHandler(const std::string& reportPath);

// Gives each signal that got the handler its default action back, unless
// the program has put a handler of its own in place since.
void RemoveCrashHandler();

}  // namespace platform
