/*
 * A process-wide table, guarded by one mutex, maps each (module, id) pair to a resource path.
 * Registering writes into it, ResourcePath copies a path out under the lock, and LoadResource
 * reads the whole file at that path through QFile.
 */
#include "platform/Resources.h"

#include <QFile>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace platform {
namespace {

struct Registry {
  std::mutex mutex;
  // Ordered by module name first, then id, so the same id in two modules is two separate entries.
  std::map<std::pair<std::string, uint32_t>, QString, std::less<>> paths;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

void RegisterResource(std::string_view module, uint32_t id, const QString& path) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.paths[{std::string(module), id}] = path;
}

void RegisterResources(std::string_view module, std::initializer_list<ResourceEntry> entries) {
  for (const ResourceEntry& entry : entries) RegisterResource(module, entry.id, QString::fromUtf8(entry.path));
}

QString ResourcePath(std::string_view module, uint32_t id) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const auto found = registry.paths.find(std::make_pair(std::string(module), id));
  return found == registry.paths.end() ? QString() : found->second;
}

bool LoadResource(std::string_view module, uint32_t id, QByteArray* data) {
  if (!data) return false;
  const QString path = ResourcePath(module, id);
  // A pair registered with an empty path reads here exactly like an unregistered one.
  if (path.isEmpty()) return false;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  *data = file.readAll();
  return true;
}

}  // namespace platform
