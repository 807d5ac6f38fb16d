#pragma once
// Starting a desktop helper (an opener, a file manager) that runs on by
// itself: an argument list, never a shell, so a path with spaces, quotes or
// "$(...)" in it reaches the program as one argument and nothing else.
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Starts argv[0] (looked up in PATH) with the arguments, standard input and
// output from and to /dev/null, and returns at once; the program is waited
// for on a thread of its own so it never lingers as a zombie. False when it
// could not be started (no such program, no argument).
bool StartDetached(const std::vector<std::string>& argv);

// The same; `exited` is called on that waiting thread with the program's
// exit code once it ends (-1 when a signal ended it). Never called when the
// program could not be started.
bool StartDetached(const std::vector<std::string>& argv, std::function<void(int exitCode)> exited);

}  // namespace platform
