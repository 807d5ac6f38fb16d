#pragma once
// Handles of the recognition exports. A manager handle is the address of
// its family's manager, and an info handle the address of an info the
// family's exports handed out and have not yet taken back; anything else is
// refused with 3 before it is used.
#include <cwchar>
#include <initializer_list>

#include "TqBase.h"
#include "recognition/common/HandleRegistry.h"

namespace tq {

template <typename Handle, typename Object>
Handle HandleOf(Object* object) {
  return reinterpret_cast<Handle>(object);
}

// The manager behind `handle` when it is one of the family's, else null.
template <typename Object, typename Handle>
Object* ManagerOf(Handle handle, std::initializer_list<Object*> family) {
  for (Object* manager : family)
    if (reinterpret_cast<const void*>(handle) == static_cast<const void*>(manager)) return manager;
  return nullptr;
}

template <typename Object, typename Handle>
Object* InfoOf(const HandleRegistry& registry, Handle handle) {
  return registry.Contains(handle) ? reinterpret_cast<Object*>(handle) : nullptr;
}

// Class ids are compared exactly: no trimming, no case folding.
inline bool SameClassId(const wchar_t* classId, const wchar_t* expected) {
  return std::wcscmp(classId, expected) == 0;
}

}  // namespace tq
