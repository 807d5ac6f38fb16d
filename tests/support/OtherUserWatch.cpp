/*
 * Runs a forked child that drops every id to nobody, learns through inotify of each name created
 * in one folder, opens what it can and keeps those descriptors. When stopped, it searches each
 * kept file for the secret and writes a Seen back through a pipe. The parent keeps only the write
 * end of the stop pipe and the read end of the answer pipe. Closing the stop end tells the child
 * to finish, and Stop reads the answer, reaps the child and resets every handle, so each object
 * watches once.
 */
#include "support/OtherUserWatch.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tqtest {
namespace {

constexpr uid_t kNobody = 65534;
constexpr int kMaxKept = 256;

// Every id of the process (a child with one thread) becomes nobody's, with
// no supplementary groups. The system calls themselves, not libc's wrappers:
// after fork from a program with threads, the child stays clear of locks.
bool BecomeNobody() {
  // Groups are set first and the user ids last: once the uid is dropped, the process could no
  // longer change its groups or gids.
  return syscall(SYS_setgroups, 0, nullptr) == 0 && syscall(SYS_setresgid, kNobody, kNobody, kNobody) == 0 &&
         syscall(SYS_setresuid, kNobody, kNobody, kNobody) == 0;
}

bool HoldsSecret(int fd, const std::string& secret) {
  // Only the first 64 KiB of each file is searched; an empty secret never counts as a leak.
  static char content[1 << 16];
  const ssize_t n = pread(fd, content, sizeof content, 0);
  return !secret.empty() && n > 0 && memmem(content, static_cast<size_t>(n), secret.data(), secret.size());
}

// The child's whole life: system calls and fixed buffers only.
[[noreturn]] void Watch(int folder, int notify, int stop, int answer, const std::string& secret) {
  OtherUserWatch::Seen seen;
  // At most kMaxKept descriptors are held; files opened beyond that are counted as opened but
  // closed at once, so they never add to leaked.
  int kept[kMaxKept];
  int keptCount = 0;
  if (!BecomeNobody()) _exit(2);
  // Drains the nonblocking inotify descriptor until read stops returning data. Each record is a
  // header followed by event->len bytes of name, so the cursor moves by both. Events with no name
  // and events for directories are skipped.
  auto takeEvents = [&] {
    alignas(inotify_event) static char events[16384];
    ssize_t n;
    while ((n = read(notify, events, sizeof events)) > 0) {
      for (char* at = events; at < events + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        at += sizeof(inotify_event) + event->len;
        if (event->len == 0 || (event->mask & IN_ISDIR)) continue;
        ++seen.created;
        // O_NOFOLLOW keeps the child from following a symbolic link, and O_NONBLOCK keeps a FIFO
        // from holding it.
        const int fd = openat(folder, event->name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        ++seen.opened;
        if (keptCount < kMaxKept)
          kept[keptCount++] = fd;
        else
          close(fd);
      }
    }
  };
  pollfd waits[2] = {{notify, POLLIN, 0}, {stop, POLLIN, 0}};
  // Bounded: a test that never stops the watch does not leave it behind.
  while (poll(waits, 2, 60000) > 0) {
    takeEvents();
    // Events are drained before the stop is checked, so names created before Stop are still
    // counted.
    if (waits[1].revents) break;
  }
  for (int i = 0; i < keptCount; ++i) seen.leaked += HoldsSecret(kept[i], secret);
  // Exit code 2 means the ids could not be dropped, 3 that the answer was not written whole.
  _exit(write(answer, &seen, sizeof seen) == sizeof seen ? 0 : 3);
}

}  // namespace

OtherUserWatch::OtherUserWatch(const std::string& folder, const std::string& secret) {
  // Without root the child could not change its ids; child_ then stays -1 and Started() is false.
  if (geteuid() != 0) return;
  const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int notify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  int stop[2] = {-1, -1}, answer[2] = {-1, -1};
  if (folderFd >= 0 && notify >= 0 && inotify_add_watch(notify, folder.c_str(), IN_CREATE) >= 0 &&
      pipe2(stop, O_CLOEXEC) == 0 && pipe2(answer, O_CLOEXEC) == 0) {
    child_ = fork();
    if (child_ == 0) {
      close(stop[1]);
      close(answer[0]);
      Watch(folderFd, notify, stop[0], answer[1], secret);
    }
  }
  // The parent closes the child's ends of both pipes, and its own ends too when no child was
  // started.
  for (int fd : {folderFd, notify, stop[0], answer[1]})
    if (fd >= 0) close(fd);
  if (child_ > 0) {
    stop_ = stop[1];
    answer_ = answer[0];
  } else {
    for (int fd : {stop[1], answer[0]})
      if (fd >= 0) close(fd);
  }
}

OtherUserWatch::~OtherUserWatch() {
  if (Started()) Stop();
}

OtherUserWatch::Seen OtherUserWatch::Stop() {
  Seen seen{-1, -1, -1};
  if (!Started()) return seen;
  // Closing the only write end makes the child's poll report the stop pipe readable, at end of
  // file, which ends its loop.
  close(stop_);
  pollfd wait{answer_, POLLIN, 0};
  // Waits up to 10 s for a whole Seen; otherwise the child is killed and all -1 is returned.
  if (poll(&wait, 1, 10000) <= 0 || read(answer_, &seen, sizeof seen) != sizeof seen) {
    seen = Seen{-1, -1, -1};
    kill(child_, SIGKILL);
  }
  close(answer_);
  // Reaps the child, retrying when a signal interrupts the wait.
  while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
  }
  child_ = -1;
  stop_ = answer_ = -1;
  return seen;
}

}  // namespace tqtest
