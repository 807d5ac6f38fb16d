#pragma once
// Starting the network code's threads (accept, connect, receive) without
// letting a shortage end the process: std::thread throws when the system
// gives no more threads (a peer holding many connections open can bring
// that about), and a throw on an accept or connect thread would terminate.
#include <functional>
#include <thread>

namespace tq {

// Starts `body` on `thread`; false, with `thread` left empty, when no thread
// could be made.
bool StartNetThread(std::thread& thread, std::function<void()> body);

// Tests: the next `count` starts in this process fail as they would at the
// system's thread limit (0 ends that).
void FailNetThreadStartsForTests(int count);

}  // namespace tq
