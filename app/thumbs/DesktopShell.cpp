#include "app/thumbs/DesktopShell.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUrl>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/EventTarget.h"
#include "platform/SpawnDetached.h"
#include "platform/Text.h"

namespace scanner {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kOpenerExited = platform::kUserMessage;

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

// The waiting threads outlive the shell when an opener runs on (it may wait
// for the program it opened); they reach the shell's event target only
// through here, and not at all once the shell is gone.
struct FreedesktopShell::Exits {
  std::mutex lock;
  platform::EventTarget* target = nullptr;
};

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
    : bus_(std::move(bus)),
      opener_(std::move(opener)),
      target_(std::make_unique<platform::EventTarget>([this](uint32_t message, uintptr_t id, intptr_t code) {
        if (message == kOpenerExited) OpenerExited(id, static_cast<int>(code));
        return intptr_t{0};
      })),
      exits_(std::make_shared<Exits>()) {
  exits_->target = target_.get();
}

FreedesktopShell::~FreedesktopShell() {
  std::lock_guard lock(exits_->lock);
  exits_->target = nullptr;
}

void FreedesktopShell::StartOpener(const std::string& target, ShellFailed failed) {
  const uintptr_t id = ++lastId_;
  running_[id] = std::move(failed);
  const bool started = platform::StartDetached({opener_, target}, [exits = exits_, id](int exitCode) {
    std::lock_guard lock(exits->lock);
    if (exits->target) exits->target->Post(kOpenerExited, id, exitCode);
  });
  if (started) return;
  const ShellFailed notStarted = std::move(running_[id]);
  running_.erase(id);
  if (notStarted) notStarted(QStringLiteral("找不到打开程序“%1”").arg(QString::fromStdString(opener_)));
}

void FreedesktopShell::OpenerExited(uintptr_t id, int exitCode) {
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
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), target_.get());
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
