#pragma once
// Starting a desktop helper (an opener, a file manager) that runs on by
// itself: an argument list, never a shell, so a path with spaces, quotes or
// "$(...)" in it reaches the program as one argument and nothing else.
#include <string>
#include <vector>

namespace platform {

// Starts argv[0] (looked up in PATH) with the arguments, standard input and
// output from and to /dev/null, and returns at once; the program is waited
// for on a thread of its own so it never lingers as a zombie. False when it
// could not be started (no such program, no argument).
bool StartDetached(const std::vector<std::string>& argv);

}  // namespace platform
