#include "platform/CrashHandler.h"

#define UNW_LOCAL_ONLY
#include <libunwind.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr int kMaxFrames = 128;

char g_reportPath[PATH_MAX];
bool g_handled[kSignalCount];  // which signals got the handler
bool g_installed = false;
std::atomic<long> g_crashingThread{0};
constexpr size_t kAlternateStackBytes = 256 * 1024;

// A fixed buffer that formats without allocating, flushed to a descriptor.
class ReportWriter {
 public:
  explicit ReportWriter(int fd) : fd_(fd) {}
  ~ReportWriter() { Flush(); }

  ReportWriter& Text(const char* text) {
    while (*text) Put(*text++);
    return *this;
  }
  ReportWriter& Hex(unsigned long value, int digits = 16) {
    char out[16];
    for (int i = 15; i >= 0; --i, value >>= 4) out[i] = "0123456789abcdef"[value & 0xF];
    Text("0x");
    for (int i = 16 - digits; i < 16; ++i) Put(out[i]);
    return *this;
  }
  ReportWriter& Decimal(long value) {
    char out[24];
    int n = 0;
    unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
      out[n++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude);
    if (value < 0) Put('-');
    while (n) Put(out[--n]);
    return *this;
  }
  void Raw(const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) Put(data[i]);
  }
  void Flush() {
    size_t done = 0;
    while (done < used_) {
      const ssize_t n = write(fd_, buffer_ + done, used_ - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    used_ = 0;
  }

 private:
  void Put(char c) {
    if (used_ == sizeof buffer_) Flush();
    buffer_[used_++] = c;
  }
  int fd_;
  char buffer_[4096];
  size_t used_ = 0;
};

const char* SignalName(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

void WriteRegisters(ReportWriter& out, const ucontext_t* context) {
  out.Text("registers:\n");
#if defined(__x86_64__)
  static const struct {
    const char* name;
    int index;
  } kRegisters[] = {{"rip", REG_RIP}, {"rsp", REG_RSP}, {"rbp", REG_RBP}, {"rax", REG_RAX}, {"rbx", REG_RBX},
                    {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rsi", REG_RSI}, {"rdi", REG_RDI}, {"r8", REG_R8},
                    {"r9", REG_R9},   {"r10", REG_R10}, {"r11", REG_R11}, {"r12", REG_R12}, {"r13", REG_R13},
                    {"r14", REG_R14}, {"r15", REG_R15}, {"eflags", REG_EFL}};
  for (const auto& reg : kRegisters)
    out.Text("  ").Text(reg.name).Text(" ").Hex(static_cast<unsigned long>(context->uc_mcontext.gregs[reg.index])).Text("\n");
#elif defined(__aarch64__)
  out.Text("  pc ").Hex(context->uc_mcontext.pc).Text("\n  sp ").Hex(context->uc_mcontext.sp).Text("\n");
  for (int i = 0; i < 31; ++i) out.Text("  x").Decimal(i).Text(" ").Hex(context->uc_mcontext.regs[i]).Text("\n");
#else
  (void)context;
  out.Text("  (not recorded on this architecture)\n");
#endif
}

void WriteBacktrace(ReportWriter& out, ucontext_t* context) {
  out.Text("backtrace:\n");
  unw_cursor_t cursor;
  if (unw_init_local2(&cursor, reinterpret_cast<unw_context_t*>(context), UNW_INIT_SIGNAL_FRAME) != 0) {
    out.Text("  (unavailable)\n");
    return;
  }
  for (int frame = 0; frame < kMaxFrames; ++frame) {
    unw_word_t ip = 0;
    unw_get_reg(&cursor, UNW_REG_IP, &ip);
    // Addresses only: naming a frame makes the unwinder read ELF images with
    // the heap, which is not safe here. The memory map below turns the
    // addresses into module offsets for symbolising afterwards.
    out.Text("  #").Decimal(frame).Text(" ").Hex(ip).Text("\n");
    if (unw_step(&cursor) <= 0) break;
  }
}

void WriteMemoryMap(ReportWriter& out) {
  out.Text("memory map:\n");
  const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (maps < 0) return;
  char chunk[4096];
  ssize_t n;
  while ((n = read(maps, chunk, sizeof chunk)) > 0) out.Raw(chunk, static_cast<size_t>(n));
  close(maps);
}

// The report file, opened for writing from its start; -1 when the path
// names no regular file and none can be made there. Anything else would
// hold the dying process or do harm: a FIFO's open waits for a reader and
// its writes for room, a device may do anything on open or write. A link
// is followed (the path may name the file through one), and what it leads
// to is judged the same way. Opened without waiting, so a FIFO put in
// place after the look is refused by its descriptor.
int OpenReportFile() {
  struct stat info{};
  if (stat(g_reportPath, &info) == 0 && !S_ISREG(info.st_mode)) return -1;
  const int fd = open(g_reportPath, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  // Emptied only once known to be a regular file.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ftruncate(fd, 0) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void WriteReport(int signal, const siginfo_t* info, ucontext_t* context) {
  const int fd = OpenReportFile();
  if (fd < 0) return;
  {
    ReportWriter out(fd);
    out.Text("crash report\nsignal: ").Decimal(signal).Text(" (").Text(SignalName(signal)).Text(")");
    out.Text(", code ").Decimal(info ? info->si_code : 0);
    out.Text(", address ").Hex(info ? reinterpret_cast<unsigned long>(info->si_addr) : 0).Text("\n");
    out.Text("process: ").Decimal(getpid()).Text(", thread: ").Decimal(syscall(SYS_gettid)).Text("\n");
    if (context) {
      WriteRegisters(out, context);
      WriteBacktrace(out, context);
    }
    WriteMemoryMap(out);
  }
  close(fd);
}

// Ends the process by `signal` itself: its default action back, sent again
// and let through. (It stays blocked while its handler runs.)
[[noreturn]] void DieBy(int signal) {
  struct sigaction standard{};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal, &standard, nullptr);
  raise(signal);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  // Not reached; should the signal not end the process after all, end it
  // as a shell would report that signal.
  _exit(128 + signal);
}

void OnFatalSignal(int signal, siginfo_t* info, void* context) {
  const long self = syscall(SYS_gettid);
  long expected = 0;
  if (!g_crashingThread.compare_exchange_strong(expected, self)) {
    // A fault inside the report ends the process at once; another thread
    // that faults meanwhile waits for the first report to end the process.
    if (expected == self) DieBy(signal);
    for (;;) pause();
  }
  if (g_reportPath[0]) WriteReport(signal, info, static_cast<ucontext_t*>(context));
  DieBy(signal);
}

bool IsOurs(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == OnFatalSignal;
}

// The unwinder sets itself up when its first cursor starts (its memory
// pools, its caches, the pipe it checks addresses through); doing that here
// keeps the handler's own unwinding to the signal-safe steps. The cursor is
// not stepped: a step checks each stack address it reads by writing the
// first byte of that address's page into the pipe, and on the program's
// stack that byte may be one never written, which a memory checker reports
// against the program.
void SetUpUnwinder() {
  unw_context_t context;
  unw_cursor_t cursor;
  if (unw_getcontext(&context) == 0) unw_init_local(&cursor, &context);
}

// An alternate stack of the SDK's for one thread, with a guard page below
// it, so that an overflow of the stack itself faults instead of running into
// other memory. Each thread has its own: two threads on one stack would
// overwrite each other's frames when signals reach both at once.
class ThreadStack {
 public:
  ThreadStack() = default;
  ThreadStack(const ThreadStack&) = delete;
  ThreadStack& operator=(const ThreadStack&) = delete;
  // The thread is ending: nothing runs on the stack any more.
  ~ThreadStack() {
    if (!IsCurrent() || Disable()) Free();
  }

  // Makes it the thread's alternate stack; false when there is no memory.
  bool Use() {
    if (!mapping_) {
      const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
      void* mapping = mmap(nullptr, page + kAlternateStackBytes, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (mapping == MAP_FAILED) return false;
      mprotect(mapping, page, PROT_NONE);
      mapping_ = static_cast<char*>(mapping);
      guard_ = page;
    }
    const stack_t ours{mapping_ + guard_, 0, kAlternateStackBytes};
    return sigaltstack(&ours, nullptr) == 0;
  }

  // Taken back when it is still the thread's alternate stack. One the
  // program has put its own in place of is kept until the thread ends: the
  // program may put ours back.
  void TakeBack() {
    if (IsCurrent() && Disable()) Free();
  }

 private:
  bool IsCurrent() const {
    stack_t current{};
    return mapping_ && sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) &&
           current.ss_sp == mapping_ + guard_;
  }
  // Fails while a handler runs on it.
  static bool Disable() {
    const stack_t none{nullptr, SS_DISABLE, 0};
    return sigaltstack(&none, nullptr) == 0;
  }
  void Free() {
    if (mapping_) munmap(mapping_, guard_ + kAlternateStackBytes);
    mapping_ = nullptr;
  }

  char* mapping_ = nullptr;
  size_t guard_ = 0;
};

// Reached only from the thread itself: from another thread nothing tells
// whether a stack is still in use, so a thread's stack goes only when that
// thread gives it back or ends.
thread_local ThreadStack t_stack;

// The calling thread gets an alternate stack of ours only when it has none:
// one the program set up is for its own handlers, and ours run on it as
// well.
void GiveOurStackWhereNone() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;
  t_stack.Use();
}

// The calling thread loses our alternate stack, and no other: one given to
// another thread stays with it until it ends or removes the handler itself.
void TakeAwayOurStack() { t_stack.TakeBack(); }

}  // namespace

bool InstallCrashHandler(const std::string& reportPath) {
  if (reportPath.size() >= sizeof g_reportPath || reportPath.find('\0') != std::string::npos) return false;
  std::memcpy(g_reportPath, reportPath.c_str(), reportPath.size() + 1);
  if (g_installed) return true;

  SetUpUnwinder();
  GiveOurStackWhereNone();

  struct sigaction action{};
  action.sa_sigaction = OnFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction current{};
    g_handled[i] = sigaction(kSignals[i], nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
                   current.sa_handler == SIG_DFL && sigaction(kSignals[i], &action, nullptr) == 0;
  }
  g_installed = true;
  return true;
}

void RemoveCrashHandler() {
  if (!g_installed) return;
  struct sigaction standard{};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction current{};
    if (g_handled[i] && sigaction(kSignals[i], nullptr, &current) == 0 && IsOurs(current))
      sigaction(kSignals[i], &standard, nullptr);
    g_handled[i] = false;
  }
  TakeAwayOurStack();
  g_installed = false;
  g_reportPath[0] = '\0';
}

}  // namespace platform
