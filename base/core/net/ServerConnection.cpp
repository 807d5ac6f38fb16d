/*
 * Keeps one process-wide map from handles to the shared connections behind them. Registering hands
 * out the next number, starting at 1, so no handle is null. Lookups share the lock, while register
 * and unregister take it alone, so a lookup racing an unregister gets either a pointer that keeps
 * the connection alive or null.
 */
#include "core/net/ServerConnection.h"

#include <map>
#include <mutex>
#include <shared_mutex>

namespace tq {
namespace {

struct Registry {
  std::shared_mutex mutex;
  std::map<uintptr_t, ConnectionPtr> connections;  // ordered by handle: order of acceptance
  uintptr_t lastHandle = 0;
};

Registry& TheRegistry() {
  // A function-local static is built once, on first use, even when threads reach it together.
  static Registry registry;
  return registry;
}

uintptr_t Key(TqConnect handle) { return reinterpret_cast<uintptr_t>(handle); }

}  // namespace

TqConnect RegisterConnection(const ConnectionPtr& connection) {
  Registry& registry = TheRegistry();
  std::unique_lock lock(registry.mutex);
  const uintptr_t key = ++registry.lastHandle;
  connection->handle = reinterpret_cast<TqConnect>(key);
  registry.connections.emplace(key, connection);
  return connection->handle;
}

ConnectionPtr FindConnection(TqConnect handle) {
  Registry& registry = TheRegistry();
  std::shared_lock lock(registry.mutex);
  const auto found = registry.connections.find(Key(handle));
  return found == registry.connections.end() ? nullptr : found->second;
}

ConnectionPtr UnregisterConnection(TqConnect handle) {
  Registry& registry = TheRegistry();
  std::unique_lock lock(registry.mutex);
  const auto found = registry.connections.find(Key(handle));
  if (found == registry.connections.end()) return nullptr;
  // Moved out before the erase, so the reference the registry held passes to the caller.
  ConnectionPtr connection = std::move(found->second);
  registry.connections.erase(found);
  return connection;
}

std::vector<ConnectionPtr> UnregisterServerConnections(TqServer server) {
  Registry& registry = TheRegistry();
  std::unique_lock lock(registry.mutex);
  std::vector<ConnectionPtr> taken;
  // erase returns the next iterator, so the walk goes on in key order without using an invalidated
  // one.
  for (auto it = registry.connections.begin(); it != registry.connections.end();) {
    if (it->second->server == server) {
      taken.push_back(std::move(it->second));
      it = registry.connections.erase(it);
    } else {
      ++it;
    }
  }
  return taken;
}

}  // namespace tq
