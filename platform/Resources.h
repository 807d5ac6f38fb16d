#pragma once
// Resources found by module and numeric id, the way components name their
// pictures, sounds and layouts. The data itself is compiled in with Qt's
// resource system; this registry maps each (module, id) to its resource
// path. Each module fills its table once at start-up (before lookups).
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace platform {

inline constexpr std::string_view kTqBaseModule = "TqBase";

struct ResourceEntry {
  uint32_t id;
  const char* path;  // a Qt resource path such as ":/TqBase/flash.wav"
};

// Maps (module, id) to a resource path; a later entry for the same pair
// replaces the earlier one.
void RegisterResource(std::string_view module, uint32_t id, const QString& path);
void RegisterResources(std::string_view module, std::initializer_list<ResourceEntry> entries);

// The resource path, empty when the pair is not registered.
QString ResourcePath(std::string_view module, uint32_t id);

// The resource's bytes. False when the pair is not registered or its
// resource cannot be read.
bool LoadResource(std::string_view module, uint32_t id, QByteArray* data);

}  // namespace platform
