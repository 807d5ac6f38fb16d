#pragma once
// What the desktop does for the strip's files: open one with its default
// program, show it in a file manager window, show its properties. Paths
// reach outside programs only as single arguments or file URIs, never
// through a shell.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace scanner {

// Why the desktop could not do what it was asked, in the user's words
// ("没有设置打开它的程序"). Called at most once, on the UI thread, possibly
// after the request has returned.
using ShellFailed = std::function<void(const QString& reason)>;

class DesktopShell {
 public:
  virtual ~DesktopShell() = default;
  // The file (or folder) opened with its default program.
  virtual void Open(const std::wstring& path, ShellFailed failed) = 0;
  // A file manager window on the file's folder with the file selected.
  virtual void ShowInFolder(const std::wstring& path, ShellFailed failed) = 0;
  // The file manager's properties window of the file.
  virtual void ShowProperties(const std::wstring& path, ShellFailed failed) = 0;
};

// The freedesktop way: `opener` (xdg-open) started with the absolute path as
// its one argument, and waited for on a thread of its own: an exit code
// other than 0 (no program set up for the type, the program failed) is a
// failure. The file manager through the org.freedesktop.FileManager1
// interface on `bus` (the session bus, reached on first use, when none is
// given), asked without waiting. When no file manager answers, "show in
// folder" opens the folder itself instead, and "properties" does what "show
// in folder" does. Lives on the UI thread.
class FreedesktopShell final : public DesktopShell {
 public:
  explicit FreedesktopShell(std::optional<QDBusConnection> bus = std::nullopt, std::string opener = "xdg-open");
  ~FreedesktopShell() override;

  void Open(const std::wstring& path, ShellFailed failed) override;
  void ShowInFolder(const std::wstring& path, ShellFailed failed) override;
  void ShowProperties(const std::wstring& path, ShellFailed failed) override;

 private:
  struct Exits;
  QDBusConnection Bus() const { return bus_ ? *bus_ : QDBusConnection::sessionBus(); }
  // Starts the opener on `target` (an absolute path).
  void StartOpener(const std::string& target, ShellFailed failed);
  // Calls `method` of the file manager with the file's URI; `unanswered`
  // runs when no file manager answered.
  void AskFileManager(const char* method, const std::wstring& path, std::function<void()> unanswered);
  // The exits the waiting threads sent, on the UI thread.
  void ReadExits();
  void OpenerExited(uint64_t id, int exitCode);

  std::optional<QDBusConnection> bus_;
  std::string opener_;
  // Openers still running, by number, with what to do when one fails.
  std::map<uint64_t, ShellFailed> running_;
  uint64_t lastId_ = 0;
  // Parent of the exit socket's notifier and of the file manager's pending
  // answers, so that none outlives the shell.
  std::unique_ptr<QObject> context_;
  int readEnd_ = -1;
  std::shared_ptr<Exits> exits_;  // null when no socket could be made
};

// What an exit code of the opener means for the user.
QString OpenerFailure(int exitCode);

}  // namespace scanner
