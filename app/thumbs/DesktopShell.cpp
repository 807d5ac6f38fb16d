#include "app/thumbs/DesktopShell.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUrl>
#include <functional>
#include <filesystem>
#include <system_error>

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

// Calls `method` of the file manager with the file's URI, without waiting;
// `failed` runs when no file manager answered.
void AskFileManager(QDBusConnection bus, const char* method, const std::wstring& path,
                    std::function<void()> failed) {
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", method);
  call << QStringList{FileUri(path)} << QString();  // no start-up notification id
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [failed = std::move(failed), method](QDBusPendingCallWatcher* done) {
                     if (done->isError()) {
                       qWarning("TqScanner: file manager %s: %s", method,
                                qPrintable(done->error().message()));
                       if (failed) failed();
                     }
                     done->deleteLater();
                   });
}

}  // namespace

FreedesktopShell::FreedesktopShell(std::optional<QDBusConnection> bus, std::string opener)
    : bus_(std::move(bus)), opener_(std::move(opener)) {}

bool FreedesktopShell::Open(const std::wstring& path) {
  return platform::StartDetached({opener_, AbsolutePath(path)});
}

void FreedesktopShell::ShowInFolder(const std::wstring& path) {
  const std::string folder = fs::path(AbsolutePath(path)).parent_path().string();
  AskFileManager(Bus(), "ShowItems", path,
                 [opener = opener_, folder] { platform::StartDetached({opener, folder}); });
}

void FreedesktopShell::ShowProperties(const std::wstring& path) {
  AskFileManager(Bus(), "ShowItemProperties", path, nullptr);
}

}  // namespace scanner
