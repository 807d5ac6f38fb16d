/*
 * Loads a packed engine. Init, under the reference count in life_, lets files_ unpack the
 * container and then calls Open with the engine folder, which loads the library and keeps both
 * data files open. Uninit, on the last release, lets files_ run Close under the named lock before
 * the members may be deleted.
 */
#include "recognition/common/DocumentEngine.h"

#include <fcntl.h>
#include <unistd.h>

#include "recognition/common/EngineFolders.h"

namespace tq {

PackedDocumentEngine::PackedDocumentEngine(DocumentEngineSpec spec) : spec_(spec), files_(spec.packed) {}

PackedDocumentEngine::~PackedDocumentEngine() {
  if (dataFile1_ >= 0) close(dataFile1_);
  if (dataFile2_ >= 0) close(dataFile2_);
}

TqResult PackedDocumentEngine::Init() {
  return life_.Acquire([this] { return files_.Load([this](const std::string& folder) { return Open(folder); }); });
}

TqResult PackedDocumentEngine::Uninit() {
  return life_.Release([this] { files_.Unload([this] { Close(); }); });
}

TqResult PackedDocumentEngine::Open(const std::string& folder) {
  if (!library_.Open(folder + spec_.library)) {
    LogEngineMessage(spec_.loadFailure);
    return TQ_E_NO_LIBRARY;
  }
  dataFile1_ = open((folder + spec_.dataFile1).c_str(), O_RDONLY | O_CLOEXEC);
  if (dataFile1_ < 0) {
    LogEngineMessage(L"加载配置文件1失败");
    library_.Close();
    return TQ_E_NO_LIBRARY;
  }
  // Each failure path closes what was opened before it and resets the descriptor to -1, so a
  // failed load leaves nothing open.
  dataFile2_ = open((folder + spec_.dataFile2).c_str(), O_RDONLY | O_CLOEXEC);
  if (dataFile2_ < 0) {
    LogEngineMessage(L"加载配置文件2失败");
    close(dataFile1_);
    dataFile1_ = -1;
    library_.Close();
    return TQ_E_NO_LIBRARY;
  }
  folder_ = folder;
  return TQ_OK;
}

void PackedDocumentEngine::Close() {
  close(dataFile2_);
  close(dataFile1_);
  dataFile1_ = dataFile2_ = -1;
  library_.Close();
}

}  // namespace tq
