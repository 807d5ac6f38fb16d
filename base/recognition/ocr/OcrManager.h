#pragma once
// The OCR managers: the family's interfaces and its two process-wide
// managers, the text engine (text of an image) and the document engine
// (documents written to files).
#include <cstdint>

#include "TqBase.h"

namespace tq {

class COcrInfoImplBase {
 public:
  virtual ~COcrInfoImplBase() = default;
  virtual TqResult GetPlainText(const wchar_t** text) const = 0;
  virtual TqResult GetCount(int32_t* count) const = 0;
  virtual TqResult GetText(uint32_t index, const wchar_t** text) const = 0;
  virtual TqResult GetRegionPos(uint32_t index, const TqRegionPos** region) const = 0;
};

class COcrMgrImplBase {
 public:
  virtual ~COcrMgrImplBase() = default;
  virtual TqResult Init() = 0;
  virtual TqResult Uninit() = 0;
  // The text engine: 0 with a new info; 3 null argument; 19 SDK not
  // initialised; 15 image not handed over; 16 engine failure or no text.
  // The document engine: 2.
  virtual TqResult Recognize(const TqImageRec* image, COcrInfoImplBase** info) = 0;
  // The document engine: 0 written; 1 not loaded or engine failure; 3 null
  // image or path, format outside 1..4. The text engine: 2.
  virtual TqResult OcrToFile(const TqImageRec* image, const wchar_t* path, int32_t format) = 0;
};

COcrMgrImplBase& TextOcrManager();
COcrMgrImplBase& DocumentOcrManager();

}  // namespace tq
