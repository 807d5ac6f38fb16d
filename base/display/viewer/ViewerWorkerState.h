#pragma once
// The state of a viewer's detection worker and move-track worker: which
// detector runs, its callbacks, the pairing with a second viewer, and the
// one result on its way to the window. Enabling, disabling and the pairing
// fields are guarded by the viewer's detectLock; the worker reads the
// settings, which do not change while it runs.
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "TqBase.h"
#include "core/objects/BufferRecord.h"
#include "display/AutoResetEvent.h"
#include "display/OwnedImages.h"

struct TqViewerRec;

namespace tq {
class CBarcodeMgrImplBase;
class CFaceMgrImplBase;
}  // namespace tq

namespace tq::display {

enum class DetectKind {
  kObject,
  kMultiObject,
  kBarcode,
  kFace,
  kMultiFace,
  kBarcodeInfo,
  kFaceFeature,
  kMultiFaceFeature,
  kFaceFeatureEx,
  kMultiFaceFeatureEx
};

enum ViewerDetectState : int32_t { kDetectNoFrame = 1, kDetectNothing = 2, kDetectFound = 3 };

struct BufferRecordDeleter {
  void operator()(TqBufferRec* buffer) const { DeleteBufferRecord(buffer); }
};
using OwnedBuffer = std::unique_ptr<TqBufferRec, BufferRecordDeleter>;

// One result handed from a worker to the window's callback.
struct ViewerResult {
  uint32_t message = 0;
  int32_t state = kDetectNothing;
  OwnedImage image;
  std::wstring text;  // barcodes
  int32_t type = 0;
  int32_t centreX = 0, centreY = 0;  // faces
  int32_t values[4] = {};
  OwnedBuffer feature;
  int32_t secondResult = 0;  // paired faces: the live flag
};

struct ViewerDetection {
  std::thread detectThread;
  DetectKind kind = DetectKind::kObject;
  std::atomic<bool> detectStop{false};
  // Set by the window once it has handled the last posted result.
  AutoResetEvent detectDoneEvent{true};

  CBarcodeMgrImplBase* barcodeMgr = nullptr;
  int32_t showBarcodeRegions = 1;
  ViewerBarcodeInfoProc barcodeInfoProc = nullptr;
  void* barcodeInfoUser = nullptr;
  CFaceMgrImplBase* faceMgr = nullptr;
  int32_t showFaceBoxes = 1;
  ViewerFaceFeatureProc faceFeatureProc = nullptr;
  void* faceFeatureUser = nullptr;
  ViewerFaceFeatureExProc faceFeatureExProc = nullptr;
  void* faceFeatureExUser = nullptr;

  // Pairing of the Ex detections. The first viewer holds the second alive
  // while linked; destroying the second viewer unlinks it (under pairLock,
  // which the worker takes to copy the pointer once per pass).
  std::mutex pairLock;
  std::shared_ptr<TqViewerRec> pairSecond;
  std::weak_ptr<TqViewerRec> pairMaster;

  // Results posted and not yet handled by the window (at most one while a
  // worker runs; a disabled worker may leave one more). Freed with the viewer.
  std::mutex resultLock;
  std::deque<std::unique_ptr<ViewerResult>> results;
};

struct ViewerMoveTrack {
  std::thread moveTrackThread;
  std::atomic<bool> moveTrackStop{false};
  AutoResetEvent moveTrackEvent;
  ViewerMoveTrackProc moveTrackProc = nullptr;
  void* moveTrackUser = nullptr;
};

}  // namespace tq::display
