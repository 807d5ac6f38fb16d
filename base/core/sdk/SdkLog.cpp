#include "core/sdk/SdkLog.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <ctime>
#include <cwchar>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TqBase.h"
#include "core/ExportGate.h"
#include "core/sdk/SdkState.h"
#include "core/sdk/SdkText.h"
#include "platform/NamedLock.h"
#include "platform/Text.h"

namespace tq {
namespace {

// Buffers the settings reads give the channel keys and the log path.
constexpr uint32_t kChannelCapacity = 512;
constexpr uint32_t kLogPathCapacity = 260;

// Channels and descriptors; read and changed only under the log lock.
struct LogTargets {
  std::vector<std::wstring> consoleChannels;
  std::vector<std::wstring> fileChannels;
  int consoleFd = -1;
  int logFd = -1;
};

// Both live until the process ends (never destroyed): threads may still log
// while static objects are torn down at exit.
LogTargets& Targets() {
  static auto* targets = new LogTargets;
  return *targets;
}

// One line at a time across every process that loads the SDK, so lines never
// interleave and appear in the order of their time stamps.
platform::NamedLock& LogLock() {
  static auto* lock = new platform::NamedLock(L"{2988404C-F754-473B-90BA-DE6D2F1998DA}");
  return *lock;
}

// Whether any channel is listed at all: with logging off (the usual case) a
// line costs no lock and no system call.
std::atomic<bool> g_logging{false};

bool Listed(const std::vector<std::wstring>& channels, const wchar_t* channel) {
  return std::any_of(channels.begin(), channels.end(), [&](const std::wstring& c) { return c == channel; });
}

void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;  // the log never stops the caller over a failed write
    done += static_cast<size_t>(n);
  }
}

std::wstring FormatLine(const wchar_t* channel, const wchar_t* text) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  wchar_t stamp[64];
  std::swprintf(stamp, 64, L"[0x%08X] [%04d-%02d-%02d %02d:%02d:%02d.%03d] [", static_cast<unsigned>(getpid()),
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(now.tv_nsec / 1000000));
  // The channel is right-aligned in 11 characters; longer names stay whole.
  const size_t channelLength = std::wcslen(channel);
  std::wstring line = stamp;
  if (channelLength < 11) line.append(11 - channelLength, L' ');
  line += channel;
  line += L"] ";
  line += text;
  line += L"\r\n";
  return line;
}

}  // namespace

std::vector<std::wstring> SplitChannels(const std::wstring& value) {
  std::vector<std::wstring> channels;
  size_t start = 0;
  while (start <= value.size()) {
    const size_t comma = std::min(value.find(L',', start), value.size());
    if (comma > start) channels.push_back(value.substr(start, comma - start));
    start = comma + 1;
  }
  return channels;
}

void WriteSdkLogLine(const wchar_t* channel, const wchar_t* text) {
  if (!channel || !text || !g_logging.load(std::memory_order_acquire)) return;
  // A line that cannot be built for lack of memory is dropped: the log never
  // stops its caller, and start-up and shut-down log on their way through.
  try {
    platform::NamedLockGuard hold(LogLock());
    const LogTargets& targets = Targets();
    const bool toConsole = targets.consoleFd >= 0 && Listed(targets.consoleChannels, channel);
    const bool toFile = targets.logFd >= 0 && Listed(targets.fileChannels, channel);
    if (!toConsole && !toFile) return;
    const std::string line = platform::WideToUtf8(FormatLine(channel, text));
    if (toConsole) WriteAll(targets.consoleFd, line);
    if (toFile) WriteAll(targets.logFd, line);
  } catch (...) {
  }
}

namespace {

// Appended at the end, never truncated, whatever other processes wrote. Only
// a regular file is a log: the open does not wait (a pipe with no reader
// would block it for good), and anything else is let go. -1 when skipped.
int OpenLogFile(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return -1;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, O_APPEND);  // lines are written whole, waiting as they must
  return fd;
}

}  // namespace

void StartSdkLog(const std::string& iniPath) {
  // A value that is not used (too long, or its bytes no text) is logged once
  // the log is set up.
  std::vector<std::wstring> refusals;
  const auto read = [&](const wchar_t* key, uint32_t capacity) {
    return ReadSdkSetting(L"Sdk", key, capacity, iniPath, &refusals);
  };
  LogTargets fresh;
  fresh.consoleChannels = SplitChannels(read(L"ConsoleName", kChannelCapacity));
  // No console to allocate here: the log writes to standard output.
  if (!fresh.consoleChannels.empty() && fcntl(STDOUT_FILENO, F_GETFD) >= 0) fresh.consoleFd = STDOUT_FILENO;
  fresh.fileChannels = SplitChannels(read(L"LogName", kChannelCapacity));
  if (!fresh.fileChannels.empty()) {
    const std::string path = platform::WideToUtf8(read(L"LogPathName", kLogPathCapacity));
    if (!path.empty()) fresh.logFd = OpenLogFile(path);
  }
  {
    platform::NamedLockGuard hold(LogLock());
    LogTargets& targets = Targets();
    if (targets.logFd >= 0) close(targets.logFd);
    targets = std::move(fresh);
    g_logging.store(targets.consoleFd >= 0 || targets.logFd >= 0, std::memory_order_release);
  }
  for (const std::wstring& line : refusals) WriteSdkLogLine(L"Description", line.c_str());
}

void StopSdkLog() {
  // Under the lock: another thread may be writing a line right now.
  platform::NamedLockGuard hold(LogLock());
  g_logging.store(false, std::memory_order_release);
  LogTargets& targets = Targets();
  if (targets.logFd >= 0) close(targets.logFd);
  targets = LogTargets();
}

}  // namespace tq

extern "C" {

TQAPI TqResult TqWriteSdkMsg(const wchar_t* channel, const wchar_t* format, ...) {
  if (TqResult r = tq::Gate().In(channel).In(format)) return r;
  // The argument list is opened and closed out here, so it is closed however
  // the guarded work ends.
  va_list args;
  va_start(args, format);
  const TqResult result = tq::Guarded([&] {
    std::wstring text;
    const bool formatted = tq::FormatWideTextV(text, format, args);
    // Arguments the C library cannot format still leave a trace of the message.
    tq::WriteSdkLogLine(channel, formatted ? text.c_str() : format);
    return TQ_OK;
  });
  va_end(args);
  return result;
}

}  // extern "C"
