/*
 * Keeps one running instance per user. Acquire takes a named lock. Listen is allowed only after
 * Acquire has succeeded: it serves a local socket at SocketPath and calls activate_ for each line
 * "activate\n" from a peer of the same user. A later start whose Acquire fails calls
 * AskRunningToActivate, which sends that line and leaves.
 */
#include "app/SingleInstance.h"

#include <QDebug>
#include <QLocalServer>
#include <QLocalSocket>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/KnownFolders.h"
#include "platform/NamedLock.h"
#include "platform/Text.h"

namespace scanner {
namespace {

constexpr char kActivate[] = "activate\n";
constexpr int kTimeoutMs = 2000;

// SO_PEERCRED gives the connecting process's uid; a failed query counts as another user.
bool PeerIsThisUser(const QLocalSocket* socket) {
  ucred peer{};
  socklen_t length = sizeof peer;
  return getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
         peer.uid == getuid();
}

}  // namespace

SingleInstance::SingleInstance(const std::wstring& name)
    : name_(name), lock_(std::make_unique<platform::NamedLock>(name)) {}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
  if (held_) lock_->Unlock();
}

std::string SingleInstance::SocketPath() const {
  const std::string folder = platform::RuntimeFolder();
  if (folder.empty()) return {};
  std::string name = platform::WideToUtf8(name_);
  // '/' and braces in the name each become '_', so the name is one file name in the runtime
  // folder.
  for (char& c : name)
    if (c == '/' || c == '{' || c == '}') c = '_';
  return folder + "/" + name + ".socket";
}

bool SingleInstance::Acquire() {
  // Once held, the lock is not tried again.
  held_ = held_ || lock_->TryLock();
  return held_;
}

bool SingleInstance::Listen(std::function<void()> activate) {
  const std::string path = SocketPath();
  if (!held_ || path.empty()) return false;
  activate_ = std::move(activate);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // A socket left by an instance that died: ours now, as we hold the lock.
  QLocalServer::removeServer(QString::fromStdString(path));
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::OnConnection);
  if (!server_->listen(QString::fromStdString(path))) {
    qWarning("single instance: cannot listen on %s: %s", path.c_str(), qPrintable(server_->errorString()));
    return false;
  }
  return true;
}

void SingleInstance::OnConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    // Every accepted socket, refused or served, deletes itself once it disconnects.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!PeerIsThisUser(socket)) {
      socket->abort();
      continue;
    }
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      // Waits for a whole line; more than 64 bytes without a newline end the connection.
      if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > 64) socket->abort();
        return;
      }
      const QByteArray line = socket->readLine(64);
      socket->disconnectFromServer();
      // Only the exact line calls activate_; anything else is read and ignored.
      if (line == kActivate && activate_) activate_();
    });
  }
}

bool SingleInstance::AskRunningToActivate() const {
  const std::string path = SocketPath();
  if (path.empty()) return false;
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(path));
  if (!socket.waitForConnected(kTimeoutMs)) return false;
  socket.write(kActivate);
  const bool sent = socket.waitForBytesWritten(kTimeoutMs);
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kTimeoutMs);
  // True once the request was written, even if the disconnect wait timed out.
  return sent;
}

}  // namespace scanner
