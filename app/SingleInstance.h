#pragma once
// One running program per user. The first start holds a lock file in the
// user's runtime folder and listens on a local socket beside it; a later
// start finds the lock taken, asks the first over the socket to bring its
// window to the front, and leaves. The lock is an flock, so it goes with the
// process however that ends; the socket answers only processes of this user.
#include <QObject>
#include <functional>
#include <memory>
#include <string>

class QLocalServer;

namespace platform {
class NamedLock;
}

namespace scanner {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // `name` tells programs apart (the lock's and the socket's names).
  explicit SingleInstance(const std::wstring& name);
  ~SingleInstance() override;

  // True when this process is now the running instance.
  bool Acquire();
  // After Acquire succeeded: listen and call `activate` on the UI thread for
  // each request of a later start.
  bool Listen(std::function<void()> activate);
  // After Acquire failed: ask the running instance to come to the front.
  // False when it could not be reached.
  bool AskRunningToActivate() const;

  std::string SocketPath() const;

 private:
  void OnConnection();

  std::wstring name_;
  std::unique_ptr<platform::NamedLock> lock_;
  bool held_ = false;
  QLocalServer* server_ = nullptr;
  std::function<void()> activate_;
};

}  // namespace scanner
