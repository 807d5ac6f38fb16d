#include "identity/readers/IdReaderHotplug.h"

namespace tq {

IdReaderHotplug::IdReaderHotplug(const char*, TqIdReaderMgrRec* manager) : manager_(manager) {}
IdReaderHotplug::~IdReaderHotplug() = default;

}  // namespace tq
