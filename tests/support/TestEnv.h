#pragma once
// Helpers shared by every test program.
#include <chrono>
#include <functional>
#include <string>

namespace tqtest {

// The private folder of the running test (also its HOME).
const std::string& TestDir();

// Processes Qt events until `done` returns true or `timeout` passes.
// Returns whether the condition was met.
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Processes Qt events for the given time.
void PumpFor(std::chrono::milliseconds duration);

// Folder that holds the built libraries and programs: TQ_TEST_BIN when set,
// else the test program's own folder.
std::string BinDir();

}  // namespace tqtest
