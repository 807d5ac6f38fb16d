#pragma once
// A packed engine made of a library and two data files that stay open while
// it is loaded (the certificate engines and the text OCR engine). Init and
// Uninit count references; Call runs an engine call with the engine kept
// loaded and calls serialised.
#include <mutex>
#include <string>

#include "platform/Library.h"
#include "recognition/common/EngineLife.h"
#include "recognition/common/PackedEngine.h"

namespace tq {

struct DocumentEngineSpec {
  PackedEngineSpec packed;
  const char* library;           // member loaded as the engine
  const char* dataFile1;         // members kept open while loaded
  const char* dataFile2;
  const char* configFile;        // member whose path the engine is given
  const wchar_t* loadFailure;    // log line when the library does not load
};

class PackedDocumentEngine {
 public:
  explicit PackedDocumentEngine(DocumentEngineSpec spec);
  ~PackedDocumentEngine();

  // 0; 18 (with a log line) when the container, the library or a data file
  // is missing.
  TqResult Init();
  TqResult Uninit();

  // Runs call(library, engine folder, configuration path) under the engine
  // lock; 16 when no engine is loaded, else the call's result.
  template <typename Call>
  TqResult Run(Call&& call) {
    EngineUse use(life_);
    if (!use.Loaded()) return TQ_E_NOT_FOUND;
    std::lock_guard lock(engineLock_);
    return call(library_, folder_, folder_ + spec_.configFile);
  }

 private:
  TqResult Open(const std::string& folder);
  void Close();

  DocumentEngineSpec spec_;
  EngineLife life_;
  std::mutex engineLock_;
  PackedEngineFiles files_;
  platform::SharedLibrary library_;
  std::string folder_;
  int dataFile1_ = -1;
  int dataFile2_ = -1;
};

}  // namespace tq
