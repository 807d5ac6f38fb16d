#pragma once
// Another user (nobody) watching a folder the way a snooper would: a child
// process told by inotify of every file made there, which tries at once to
// open each for reading and keeps what it opened, to read it once more when
// stopped (a descriptor stays good after the file's mode or name changes).
//
// The watch is set up before the constructor returns, as root, on a folder
// whose path may lie inside the tests' private folders; the child then drops
// every id to nobody and opens names relative to the folder, so only the
// folder's own bits and the files' decide, as for a user who can reach it.
// Needs root; Started() is false otherwise. One thread at a time.
#include <string>
#include <sys/types.h>

namespace tqtest {

class OtherUserWatch {
 public:
  struct Seen {
    int created = 0;  // names that appeared
    int opened = 0;   // of them, files nobody could open
    int leaked = 0;   // of those, files in which nobody read `secret`
  };

  // `secret` is text the watcher must never get to read.
  OtherUserWatch(const std::string& folder, const std::string& secret);
  ~OtherUserWatch();
  OtherUserWatch(const OtherUserWatch&) = delete;
  OtherUserWatch& operator=(const OtherUserWatch&) = delete;

  bool Started() const { return child_ > 0; }
  // Ends the watch once the child took every event so far; what it saw.
  // All -1 when the child gave no answer within a few seconds.
  Seen Stop();

 private:
  pid_t child_ = -1;
  int stop_ = -1;     // closed to stop the child
  int answer_ = -1;   // the child's Seen
};

}  // namespace tqtest
