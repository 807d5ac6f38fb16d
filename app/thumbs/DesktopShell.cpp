#include "app/thumbs/DesktopShell.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSocketNotifier>
#include <QUrl>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <sys/socket.h>
#include <unistd.h>

#include "platform/SpawnDetached.h"
#include "platform/Text.h"

namespace scanner {
namespace {

namespace fs = std::filesystem;

// Absolute, so the opener can never take a name starting with '-' for one of
// its options.
std::string AbsolutePath(const std::wstring& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(fs::path(platform::WideToUtf8(path)), error);
  return error ? platform::WideToUtf8(path) : absolute.lexically_normal().string();
}

QString FileUri(const std::wstring& path) {
  return QUrl::fromLocalFile(QString::fromStdString(AbsolutePath(path))).toString(QUrl::FullyEncoded);
}

}  // namespace

// The waiting threads' end of the hand-over of exits: a packet socket whose
// other end the shell reads on the UI thread. The threads share nothing else
// with the shell, so one that ends after the shell is gone (an opener may
// wait for the program it opened) only sends into a closed socket. Closed
// when the last of them is done with it.
struct FreedesktopShell::Exits {
  explicit Exits(int fd) : fd(fd) {}
  ~Exits() { ::close(fd); }
  Exits(const Exits&) = delete;
  Exits& operator=(const Exits&) = delete;
  const int fd;
};

namespace {

// One opener's end as it crosses the socket.
struct ExitRecord {
  uint64_t id = 0;
  int32_t exitCode = 0;
};

}  // namespace

QString OpenerFailure(int exitCode) {
  // The opener's own exit codes: 1 wrong use, 2 no such file, 3 no program
  // for the type, 4 the program failed.
  switch (exitCode) {
    case 2: return QStringLiteral("文件不存在");
    case 3: return QStringLiteral("没有设置打开它的程序");
    case 4: return QStringLiteral("打开它的程序未能运行");
    case -1: return QStringLiteral("打开程序意外结束");
    default: return QStringLiteral("打开程序出错（代码%1）").arg(exitCode);
  }
}

FreedesktopShell::FreedesktopShell(std::optional<QDBusConnection> bus, std::string opener)
    : bus_(std::move(bus)), opener_(std::move(opener)), context_(std::make_unique<QObject>()) {
  int ends[2] = {-1, -1};
  // Without descriptors to spare, openers still start; their failures go
  // unheard.
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return;
  readEnd_ = ends[0];
  exits_ = std::make_shared<Exits>(ends[1]);
  auto* notifier = new QSocketNotifier(readEnd_, QSocketNotifier::Read, context_.get());
  QObject::connect(notifier, &QSocketNotifier::activated, context_.get(), [this] { ReadExits(); });
}

FreedesktopShell::~FreedesktopShell() {
  context_.reset();  // the notifier and the file manager's pending answers first
  if (readEnd_ >= 0) ::close(readEnd_);
}

void FreedesktopShell::StartOpener(const std::string& target, ShellFailed failed) {
  const uint64_t id = ++lastId_;
  std::function<void(int)> exited;
  if (exits_) {
    running_[id] = std::move(failed);
    exited = [exits = exits_, id](int exitCode) {
      const ExitRecord record{id, exitCode};
      // Fails once the shell has closed its end; nobody is left to tell.
      while (::send(exits->fd, &record, sizeof record, MSG_NOSIGNAL) < 0 && errno == EINTR) {
      }
    };
  }
  if (platform::StartDetached({opener_, target}, std::move(exited))) return;
  const auto waiting = running_.find(id);
  if (waiting != running_.end()) {
    failed = std::move(waiting->second);
    running_.erase(waiting);
  }
  if (failed) failed(QStringLiteral("找不到打开程序“%1”").arg(QString::fromStdString(opener_)));
}

void FreedesktopShell::ReadExits() {
  ExitRecord record;
  while (::recv(readEnd_, &record, sizeof record, MSG_DONTWAIT) == static_cast<ssize_t>(sizeof record))
    OpenerExited(record.id, record.exitCode);
}

void FreedesktopShell::OpenerExited(uint64_t id, int exitCode) {
  const auto found = running_.find(id);
  if (found == running_.end()) return;
  // Out of the list first: telling the user may run the event loop, where
  // other openers end.
  const ShellFailed failed = std::move(found->second);
  running_.erase(found);
  if (exitCode != 0 && failed) failed(OpenerFailure(exitCode));
}

void FreedesktopShell::AskFileManager(const char* method, const std::wstring& path,
                                      std::function<void()> unanswered) {
  const QDBusConnection bus = Bus();
  // A pending call on no bus at all never finishes.
  if (!bus.isConnected()) return unanswered();
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", method);
  call << QStringList{FileUri(path)} << QString();  // no start-up notification id
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), context_.get());
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [unanswered = std::move(unanswered), method](QDBusPendingCallWatcher* done) {
                     done->deleteLater();
                     if (!done->isError()) return;
                     qWarning("TqScanner: file manager %s: %s", method, qPrintable(done->error().message()));
                     unanswered();
                   });
}

void FreedesktopShell::Open(const std::wstring& path, ShellFailed failed) {
  StartOpener(AbsolutePath(path), std::move(failed));
}

void FreedesktopShell::ShowInFolder(const std::wstring& path, ShellFailed failed) {
  const std::string folder = fs::path(AbsolutePath(path)).parent_path().string();
  AskFileManager("ShowItems", path, [this, folder, failed = std::move(failed)] { StartOpener(folder, failed); });
}

void FreedesktopShell::ShowProperties(const std::wstring& path, ShellFailed failed) {
  AskFileManager("ShowItemProperties", path,
                 [this, path, failed = std::move(failed)] { ShowInFolder(path, failed); });
}

}  // namespace scanner
