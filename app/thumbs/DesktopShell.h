#pragma once
// What the desktop does for the strip's files: open one with its default
// program, show it in a file manager window, show its properties. Paths
// reach outside programs only as single arguments or file URIs, never
// through a shell.
#include <QDBusConnection>
#include <memory>
#include <optional>
#include <string>

namespace scanner {

class DesktopShell {
 public:
  virtual ~DesktopShell() = default;
  // False when no opener could be started.
  virtual bool Open(const std::wstring& path) = 0;
  // A file manager window on the file's folder with the file selected.
  virtual void ShowInFolder(const std::wstring& path) = 0;
  // The file manager's properties window of the file.
  virtual void ShowProperties(const std::wstring& path) = 0;
};

// The freedesktop way: `opener` (xdg-open) started with the absolute path as
// its one argument; the file manager through the org.freedesktop.FileManager1
// interface on `bus` (the session bus, reached on first use, when none is
// given). The file manager is asked without waiting; when no file manager
// answers, "show in folder" opens the folder itself instead.
class FreedesktopShell final : public DesktopShell {
 public:
  explicit FreedesktopShell(std::optional<QDBusConnection> bus = std::nullopt, std::string opener = "xdg-open");

  bool Open(const std::wstring& path) override;
  void ShowInFolder(const std::wstring& path) override;
  void ShowProperties(const std::wstring& path) override;

 private:
  QDBusConnection Bus() const { return bus_ ? *bus_ : QDBusConnection::sessionBus(); }

  std::optional<QDBusConnection> bus_;
  std::string opener_;
};

}  // namespace scanner
