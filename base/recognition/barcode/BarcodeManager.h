#pragma once
// The barcode manager as other parts of the SDK use it (the viewer's barcode
// workers): the family's interfaces and the process-wide manager. Init and
// Uninit count references; Decode may be called from any thread while a
// reference is held, and hands out an info the caller deletes.
#include <cstdint>

#include "TqBase.h"

namespace tq {

class CBarcodeInfoImplBase {
 public:
  virtual ~CBarcodeInfoImplBase() = default;
  virtual TqResult GetCount(int32_t* count) const = 0;
  // 3 for an index not below the count or a null out.
  virtual TqResult GetType(uint32_t index, int32_t* type) const = 0;
  virtual TqResult GetText(uint32_t index, const wchar_t** text) const = 0;
  // Corners in pixels of the decoded ROI, valid while the info lives.
  virtual TqResult GetRegionPos(uint32_t index, const TqRegionPos** region) const = 0;
};

class CBarcodeMgrImplBase {
 public:
  virtual ~CBarcodeMgrImplBase() = default;
  virtual TqResult Init() = 0;
  virtual TqResult Uninit() = 0;
  // Every barcode in the image's ROI. 0 with a new info in *info; 16 none
  // found (or no engine loaded); 3 null argument; 3 or 7 no work image.
  virtual TqResult Decode(const TqImageRec* image, CBarcodeInfoImplBase** info) = 0;
};

// The process-wide barcode manager.
CBarcodeMgrImplBase& BarcodeManager();

}  // namespace tq
