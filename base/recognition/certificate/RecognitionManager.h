#pragma once
// The certificate recognition managers: the family's interfaces and the
// four process-wide managers, one per document kind.
#include <cstdint>

#include "TqBase.h"

namespace tq {

class CRecognitionInfoImplBase {
 public:
  virtual ~CRecognitionInfoImplBase() = default;
  virtual TqResult GetCount(int32_t* count) const = 0;
  // Label and value of field `index`; 3 for a bad index or null out.
  virtual TqResult GetTag(uint32_t index, const wchar_t** tag) const = 0;
  virtual TqResult GetText(uint32_t index, const wchar_t** text) const = 0;
};

class CRecognitionMgrImplBase {
 public:
  virtual ~CRecognitionMgrImplBase() = default;
  virtual TqResult Init() = 0;
  virtual TqResult Uninit() = 0;
  // 0 with a new info; 3 null argument; 19 SDK not initialised; 15 the
  // image could not be handed over; 16 engine failure or no known field.
  virtual TqResult Recognize(const TqImageRec* image, CRecognitionInfoImplBase** info) = 0;
};

// The manager of a kind (TQ_RECOGNITION_IDCARD ... _BUSINESS_LICENSE), or
// null for any other value.
CRecognitionMgrImplBase* RecognitionManager(int32_t kind);

}  // namespace tq
