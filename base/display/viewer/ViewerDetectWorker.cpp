// The detection worker: every 50 ms a snapshot of the frame's ROI goes to
// the chosen detector; the regions found become the viewer's overlays and,
// for the info and feature kinds, each barcode or face goes to the window
// as one result, never more than one ahead of the callbacks.
#include <algorithm>

#include "Image/analysis/DocumentDetection.h"
#include "Image/analysis/RegionGeometry.h"
#include "Image/ops/PixelOps.h"
#include "display/viewer/ViewerAccess.h"
#include "display/viewer/ViewerFrames.h"
#include "display/viewer/ViewerInput.h"
#include "display/viewer/ViewerMessages.h"
#include "display/viewer/ViewerWidget.h"
#include "display/viewer/ViewerWorkers.h"
#include "recognition/barcode/BarcodeManager.h"
#include "recognition/face/FaceManager.h"

namespace tq::display {
namespace {

// Period between passes; DisableViewerDetect cuts the wait short through detectWakeEvent.
constexpr auto kPassPeriod = std::chrono::milliseconds(50);
constexpr int kMaxFaces = TQ_MAX_REGIONS;

// The frame plus the whole-frame position of its ROI's top-left corner; detector results in ROI
// coordinates are shifted back by x0, y0.
struct Snapshot {
  OwnedImage frame;
  int32_t x0 = 0, y0 = 0;
};

// The frame as the detectors see it, its ROI applied. False without a frame.
bool TakeSnapshot(TqViewerRec& viewer, Snapshot* out) {
  // frameLock is held only while composing; the ROI is applied afterwards to the owned copy.
  ComposedFrame composed;
  {
    std::lock_guard lock(viewer.frameLock);
    if (!SnapshotViewerFrame(viewer, &composed)) return false;
  }
  out->frame = std::move(composed.frame);
  // If the ROI cannot be applied the offsets stay 0 and the whole frame is searched.
  if (composed.roiSet && ApplyImageROI(&composed.roi, out->frame.get()) == TQ_OK) {
    out->x0 = composed.roi.left;
    out->y0 = composed.roi.top;
  }
  return true;
}

TqRegionPos Moved(TqRegionPos region, int32_t dx, int32_t dy) {
  for (TqRegionPoint& point : region.points) {
    point.x += dx;
    point.y += dy;
  }
  return region;
}

// box holds left, top, right, bottom; corners run top-left, top-right, bottom-right, bottom-left.
// Box {10, 20, 50, 60} with dx 5, dy 0 gives (15,20), (55,20), (55,60), (15,60).
TqRegionPos BoxRegion(const int32_t* box, int32_t dx, int32_t dy) {
  const int32_t l = box[0] + dx, t = box[1] + dy, r = box[2] + dx, b = box[3] + dy;
  return TqRegionPos{{{l, t}, {r, t}, {r, b}, {l, b}}};
}

// Stores the list as the viewer's overlays unless the frame's geometry
// changed meanwhile (then the list is dropped once), and repaints.
void StoreOverlays(TqViewerRec& viewer, std::vector<TqRegionPos> regions) {
  // The overlay list never exceeds TQ_MAX_REGIONS; extra regions are dropped from the end.
  if (regions.size() > TQ_MAX_REGIONS) regions.resize(TQ_MAX_REGIONS);
  {
    std::lock_guard lock(viewer.overlayLock);
    // overlaysCleared is consumed by one store, so a pass started before a geometry change cannot
    // leave boxes at stale positions.
    if (viewer.overlaysCleared)
      viewer.overlaysCleared = 0;
    else
      viewer.overlays = std::move(regions);
  }
  // A redraw is posted even when the list was dropped.
  PostViewerRedraw(viewer);
}

// A colour crop of the box (whole-frame pixels) from the snapshot: none for
// an empty box, black where the snapshot does not cover it.
OwnedImage CropBox(TqImageRec& frame, int32_t l, int32_t t, int32_t r, int32_t b) {
  // Also none when the record cannot be made.
  if (r <= l || b <= t) return nullptr;
  TqImageRec* crop = nullptr;
  if (CreateImageRecord(r - l, b - t, TQ_IMAGE_COLOR, frame.xDpi, frame.yDpi, &crop)) return nullptr;
  const ImageROI saved = frame.roi;
  const ImageROI box{l, t, r, b};
  // If the box cannot be applied the crop is returned as created; the frame's roi is restored
  // either way.
  if (ApplyImageROI(&box, &frame) == TQ_OK) CopyImageROI(&frame, crop);
  frame.roi = saved;
  return OwnedImage(crop);
}

OwnedImage CropRegion(TqImageRec& frame, const TqRegionPos& region) {
  // The crop is the region's bounding box, not a deskewed cut.
  const QuadExtent e = ExtentOf(region);
  return CropBox(frame, e.minX, e.minY, e.maxX, e.maxY);
}

std::unique_ptr<ViewerResult> StateResult(uint32_t message, int32_t state) {
  auto result = std::make_unique<ViewerResult>();
  result->message = message;
  result->state = state;
  return result;
}

// Builds one face result. The centre is in ten-thousandths of the frame size: l 100, r 300, width
// 800 give 400 × 10000 / 1600 = 2500. Values 4, 5, 6 and 17 of the record are passed on as they
// are. The feature is cloned, so the result owns its copy and the caller still frees the original.
std::unique_ptr<ViewerResult> FaceResult(uint32_t message, TqImageRec& frame, const FaceRecord& record,
                                         int32_t dx, int32_t dy, const TqBufferRec* feature) {
  auto result = StateResult(message, kDetectFound);
  const TqRegionPos box = BoxRegion(record.values, dx, dy);
  result->image = CropRegion(frame, box);
  const uint32_t l = box.points[0].x, t = box.points[0].y, r = box.points[2].x, b = box.points[2].y;
  if (frame.width > 0 && frame.height > 0) {
    result->centreX = static_cast<int32_t>((l + r) * 10000u / (2u * static_cast<uint32_t>(frame.width)));
    result->centreY = static_cast<int32_t>((t + b) * 10000u / (2u * static_cast<uint32_t>(frame.height)));
  }
  result->values[0] = record.values[4];
  result->values[1] = record.values[5];
  result->values[2] = record.values[6];
  result->values[3] = record.values[17];
  TqBufferRec* copy = nullptr;
  if (feature && CloneBufferRecord(*feature, &copy) == TQ_OK) result->feature.reset(copy);
  return result;
}

class DetectPass {
 public:
  // d_ is the viewer's own detection state, shared with the exports and the window thread.
  explicit DetectPass(TqViewerRec& viewer) : viewer_(viewer), d_(viewer.detection) {}

  // One pass, then a wait of up to 50 ms, until detectStop is seen.
  void Run() {
    while (!d_.detectStop) {
      Pass();
      viewer_.detectWakeEvent.Wait(kPassPeriod);
    }
  }

 private:
  // Zero marks kinds with no callback; those only update overlays and post nothing.
  uint32_t ResultMessage() const {
    switch (d_.kind) {
      case DetectKind::kBarcodeInfo:
        return kViewerBarcodeInfo;
      case DetectKind::kFaceFeature:
      case DetectKind::kMultiFaceFeature:
        return kViewerFaceFeature;
      case DetectKind::kFaceFeatureEx:
      case DetectKind::kMultiFaceFeatureEx:
        return kViewerFaceFeatureEx;
      default:
        return 0;
    }
  }

  // Waits until the window has handled the last result, then hands this
  // one over. Dropped when the worker is being stopped or the window is gone.
  void Post(std::unique_ptr<ViewerResult> result) {
    // Waits with a long timeout until the event is set: at start by EnableViewerDetect, after each
    // callback by OnViewerResultMessage, and on stop by DisableViewerDetect.
    while (!d_.detectDoneEvent.Wait(std::chrono::hours(1))) {
    }
    // A stop wakes the wait above; the result is then dropped.
    if (d_.detectStop) return;
    {
      std::lock_guard results(d_.resultLock);
      d_.results.push_back(std::move(result));
    }
    // overlayLock guards the widget pointer while the message is posted.
    std::lock_guard lock(viewer_.overlayLock);
    if (viewer_.widget) {
      viewer_.widget->PostMessage(ResultMessage());
      return;
    }
    // With no window the result is taken back and the event set again, so the next Post does not
    // wait forever.
    std::lock_guard results(d_.resultLock);
    d_.results.pop_back();
    d_.detectDoneEvent.Set();
  }

  void Pass() {
    Snapshot snap;
    if (!TakeSnapshot(viewer_, &snap)) {
      // Callback kinds report every pass that finds no frame.
      if (ResultMessage()) Post(StateResult(ResultMessage(), kDetectNoFrame));
      return;
    }
    std::shared_ptr<TqViewerRec> second;
    Snapshot secondSnap;
    bool haveSecondSnap = false;
    if (d_.kind == DetectKind::kFaceFeatureEx || d_.kind == DetectKind::kMultiFaceFeatureEx) {
      {
        // The second viewer is copied under pairLock because its own shutdown may reset the
        // pointer at any time.
        std::lock_guard lock(d_.pairLock);
        second = d_.pairSecond;
      }
      if (second) haveSecondSnap = TakeSnapshot(*second, &secondSnap);
    }
    TqImageRec& frame = *snap.frame;
    const int32_t x0 = snap.x0, y0 = snap.y0;
    std::vector<TqRegionPos> regions;
    std::vector<TqRegionPos> secondRegions;
    std::vector<std::unique_ptr<ViewerResult>> results;
    bool found = false;

    switch (d_.kind) {
      case DetectKind::kObject: {
        TqRegionPos region;
        // found is set even without a region; the object kinds post nothing, so it is unused for
        // them.
        if (FindObjectRegion(&frame, &region) == TQ_OK) regions.push_back(Moved(region, x0, y0));
        found = true;
        break;
      }
      case DetectKind::kMultiObject: {
        TqRegionPos list[TQ_MAX_REGIONS];
        int32_t count = 0;
        // The count is clamped, so a negative or oversized count cannot read past the list.
        if (FindMultiObjectRegions(&frame, list, TQ_MAX_REGIONS, &count) == TQ_OK)
          for (int32_t i = 0; i < std::clamp(count, 0, TQ_MAX_REGIONS); ++i) regions.push_back(Moved(list[i], x0, y0));
        found = true;
        break;
      }
      case DetectKind::kBarcode:
      case DetectKind::kBarcodeInfo: {
        CBarcodeInfoImplBase* raw = nullptr;
        int32_t count = 0;
        if (d_.barcodeMgr->Decode(&frame, &raw) == TQ_OK && raw) {
          // The decode result is owned here and freed at the end of this case.
          std::unique_ptr<CBarcodeInfoImplBase> info(raw);
          if (info->GetCount(&count) == TQ_OK && count > 0) {
            found = true;
            count = std::min(count, TQ_MAX_REGIONS);
            for (int32_t i = 0; i < count; ++i) {
              const TqRegionPos* region = nullptr;
              if (info->GetRegionPos(i, &region) != TQ_OK || !region) continue;
              const TqRegionPos moved = Moved(*region, x0, y0);
              // Plain barcode detection always draws regions; the info kind only when asked to.
              if (d_.kind == DetectKind::kBarcode || d_.showBarcodeRegions) regions.push_back(moved);
              if (d_.kind != DetectKind::kBarcodeInfo) continue;
              auto result = StateResult(kViewerBarcodeInfo, kDetectFound);
              result->image = CropRegion(frame, moved);
              const wchar_t* text = nullptr;
              if (info->GetText(i, &text) == TQ_OK && text) result->text = text;
              // The type call's result is ignored, so a failure leaves the default type.
              info->GetType(i, &result->type);
              results.push_back(std::move(result));
            }
          }
        }
        break;
      }
      case DetectKind::kFace: {
        FaceBox box{};
        if (d_.faceMgr->DetectFace(&frame, nullptr, &box, nullptr, nullptr) == TQ_OK) {
          regions.push_back(BoxRegion(box.values, x0, y0));
          found = true;
        }
        break;
      }
      case DetectKind::kMultiFace: {
        FaceBox boxes[kMaxFaces] = {};
        int32_t count = 0;
        // Boxes are only read when the call succeeds with at least one face.
        if (d_.faceMgr->DetectMultiFace(&frame, nullptr, boxes, nullptr, nullptr, &count) == TQ_OK && count > 0) {
          for (int32_t i = 0; i < std::min(count, kMaxFaces); ++i) regions.push_back(BoxRegion(boxes[i].values, x0, y0));
          found = true;
        }
        break;
      }
      case DetectKind::kFaceFeature:
      case DetectKind::kFaceFeatureEx: {
        const bool ex = d_.kind == DetectKind::kFaceFeatureEx;
        FaceRecord record1{}, record2{};
        int32_t found2 = 0, live = 0;
        TqBufferRec* feature = nullptr;
        const TqImageRec* image2 = haveSecondSnap ? secondSnap.frame.get() : nullptr;
        // The paired kind also gets the second image's record, whether it held a face, and the
        // value passed on as secondResult; the single kind passes nulls for these.
        if (d_.faceMgr->DetectFaceEx(&frame, image2, &record1, nullptr, ex ? &record2 : nullptr, ex ? &found2 : nullptr,
                                     &feature, nullptr, ex ? &live : nullptr) == TQ_OK) {
          found = true;
          // The feature buffer is freed after this case, once FaceResult has cloned it.
          OwnedBuffer owned(feature);
          if (d_.showFaceBoxes) regions.push_back(BoxRegion(record1.values, x0, y0));
          // A box goes on the second viewer only when a face was found in its image.
          if (ex && d_.showFaceBoxes && found2) secondRegions.push_back(BoxRegion(record2.values, secondSnap.x0, secondSnap.y0));
          auto result = FaceResult(ResultMessage(), frame, record1, x0, y0, owned.get());
          result->secondResult = live;
          results.push_back(std::move(result));
        }
        break;
      }
      case DetectKind::kMultiFaceFeature:
      case DetectKind::kMultiFaceFeatureEx: {
        const bool ex = d_.kind == DetectKind::kMultiFaceFeatureEx;
        auto records1 = std::make_unique<FaceRecord[]>(kMaxFaces);
        auto records2 = std::make_unique<FaceRecord[]>(kMaxFaces);
        TqBufferRec* features[kMaxFaces] = {};
        int32_t lives[kMaxFaces] = {};
        int32_t count = 0;
        const TqImageRec* image2 = haveSecondSnap ? secondSnap.frame.get() : nullptr;
        const TqResult r = d_.faceMgr->DetectMultiFaceEx(&frame, image2, records1.get(), ex ? records2.get() : nullptr,
                                                         features, nullptr, &count, ex ? lives : nullptr);
        // Clamped before ownership is taken, so only count buffers are wrapped and freed.
        count = std::clamp(count, 0, kMaxFaces);
        std::vector<OwnedBuffer> owned;
        for (int32_t i = 0; i < count; ++i) owned.emplace_back(features[i]);
        if (r == TQ_OK && count > 0) {
          found = true;
          for (int32_t i = 0; i < count; ++i) {
            if (d_.showFaceBoxes) regions.push_back(BoxRegion(records1[i].values, x0, y0));
            if (ex && d_.showFaceBoxes && second)
              secondRegions.push_back(BoxRegion(records2[i].values, secondSnap.x0, secondSnap.y0));
            auto result = FaceResult(ResultMessage(), frame, records1[i], x0, y0, owned[i].get());
            result->secondResult = lives[i];
            results.push_back(std::move(result));
          }
        }
        break;
      }
    }

    // Overlays are stored every pass, even empty, so boxes from an earlier pass vanish once
    // nothing is found.
    StoreOverlays(viewer_, std::move(regions));
    // The second viewer gets its own list and redraw.
    if (second) StoreOverlays(*second, std::move(secondRegions));
    if (!ResultMessage()) return;
    // A callback kind with no result gets one kDetectNothing result per pass.
    if (!found || results.empty()) {
      Post(StateResult(ResultMessage(), kDetectNothing));
      return;
    }
    for (auto& result : results) {
      // A stop between results drops the rest of this pass's results.
      if (d_.detectStop) break;
      Post(std::move(result));
    }
  }

  TqViewerRec& viewer_;
  ViewerDetection& d_;
};

// Paired kinds use a second viewer and the Ex callback.
bool IsPaired(DetectKind kind) { return kind == DetectKind::kFaceFeatureEx || kind == DetectKind::kMultiFaceFeatureEx; }

// Clears the callbacks and managers and puts both show flags back to 1.
void ResetDetectFields(ViewerDetection& d) {
  d.faceFeatureProc = nullptr;
  d.faceFeatureUser = nullptr;
  d.faceFeatureExProc = nullptr;
  d.faceFeatureExUser = nullptr;
  d.faceMgr = nullptr;
  d.showFaceBoxes = 1;
  d.barcodeInfoProc = nullptr;
  d.barcodeInfoUser = nullptr;
  d.barcodeMgr = nullptr;
  d.showBarcodeRegions = 1;
}

}  // namespace

// detectLock serialises enable and disable; a running worker gives TQ_E_BUSY rather than a second
// thread.
TqResult EnableViewerDetect(TqViewerRec& viewer, DetectRequest request) {
  ViewerDetection& d = viewer.detection;
  std::lock_guard lock(viewer.detectLock);
  if (d.detectThread.joinable()) return TQ_E_BUSY;
  // A viewer already pairing or serving as a second cannot start a paired detection.
  if (IsPaired(request.kind)) {
    {
      std::lock_guard pair(d.pairLock);
      if (d.pairSecond || d.pairMaster.lock()) return TQ_E_BUSY;
    }
    if (request.second) {
      TqViewerRec& second = *request.second;
      // Pairing with itself would deadlock on its own detectLock below.
      if (&second == &viewer) return TQ_E_BUSY;
      // The second's detectLock is taken while the first's is held; the second must run no
      // detection and be in no pair.
      std::lock_guard secondLock(second.detectLock);
      bool busy = second.detection.detectThread.joinable();
      {
        std::lock_guard pair(second.detection.pairLock);
        busy = busy || second.detection.pairSecond || second.detection.pairMaster.lock();
      }
      if (busy) return TQ_E_BUSY;
      // The weak master link lets the second find and unlink this viewer when it is stopped.
      std::shared_ptr<TqViewerRec> self = LiveViewers().Find(&viewer);
      {
        std::lock_guard pair(second.detection.pairLock);
        second.detection.pairMaster = self;
      }
      std::lock_guard pair(d.pairLock);
      d.pairSecond = request.second;
    }
  }
  // All fields are written before the thread starts, so the worker sees them without a lock.
  d.kind = request.kind;
  d.barcodeMgr = request.barcodeMgr;
  d.faceMgr = request.faceMgr;
  if (request.kind == DetectKind::kBarcodeInfo) {
    d.showBarcodeRegions = request.show;
    d.barcodeInfoProc = request.barcodeInfoProc;
    d.barcodeInfoUser = request.user;
  } else if (request.kind == DetectKind::kFaceFeature || request.kind == DetectKind::kMultiFaceFeature) {
    d.showFaceBoxes = request.show;
    d.faceFeatureProc = request.faceFeatureProc;
    d.faceFeatureUser = request.user;
  } else if (IsPaired(request.kind)) {
    d.showFaceBoxes = request.show;
    d.faceFeatureExProc = request.faceFeatureExProc;
    d.faceFeatureExUser = request.user;
  }
  d.detectStop = false;
  // Fresh hand-over: the first result goes through at once.
  d.detectDoneEvent.Set();
  // The thread holds the record by reference; DisableViewerDetect joins it before the record may
  // go away.
  d.detectThread = std::thread([&viewer] { DetectPass(viewer).Run(); });
  return TQ_OK;
}

void DisableViewerDetect(TqViewerRec& viewer) {
  ViewerDetection& d = viewer.detection;
  std::lock_guard lock(viewer.detectLock);
  if (!d.detectThread.joinable()) return;
  // Order matters: the stop flag first, then the done event to free a waiting Post, then the wake
  // event to end the 50 ms wait, then the join.
  d.detectStop = true;
  d.detectDoneEvent.Set();
  viewer.detectWakeEvent.Set();
  d.detectThread.join();
  // Fields are reset only after the join, so the worker never reads cleared callbacks.
  ResetDetectFields(d);
  std::shared_ptr<TqViewerRec> second;
  {
    std::lock_guard pair(d.pairLock);
    second = std::move(d.pairSecond);
  }
  // The second viewer's master link is dropped so it can be paired again.
  if (second) {
    std::lock_guard pair(second->detection.pairLock);
    second->detection.pairMaster.reset();
  }
  {
    // Boxes from the stopped detection are removed and the window repainted.
    std::lock_guard overlay(viewer.overlayLock);
    viewer.overlays.clear();
  }
  PostViewerRedraw(viewer);
}

// Stops every worker of the viewer, then unlinks it from any viewer that uses it as its second.
void StopViewerWorkers(TqViewerRec& viewer) {
  DisableViewerDetect(viewer);
  DisableViewerTimer(viewer);
  DisableViewerMoveTrack(viewer);
  // Serving as another viewer's second viewer: that worker lets go of it.
  std::shared_ptr<TqViewerRec> master;
  {
    std::lock_guard pair(viewer.detection.pairLock);
    master = viewer.detection.pairMaster.lock();
    viewer.detection.pairMaster.reset();
  }
  if (master) {
    std::lock_guard pair(master->detection.pairLock);
    // The master's link is reset only if it still points at this viewer.
    if (master->detection.pairSecond.get() == &viewer) master->detection.pairSecond.reset();
  }
}

// Runs for each posted result message: takes the oldest result, calls the callback set for its
// kind, then lets the worker post the next one.
void OnViewerResultMessage(TqViewerRec& viewer) {
  ViewerDetection& d = viewer.detection;
  std::unique_ptr<ViewerResult> result;
  {
    std::lock_guard lock(d.resultLock);
    if (d.results.empty()) return;
    result = std::move(d.results.front());
    d.results.pop_front();
  }
  ViewerResult& r = *result;
  switch (r.message) {
    case kViewerBarcodeInfo:
      // A barcode with no text passes an empty string.
      if (d.barcodeInfoProc) d.barcodeInfoProc(&viewer, r.state, r.image.get(), r.text.c_str(), r.type, d.barcodeInfoUser);
      break;
    case kViewerFaceFeature:
      if (d.faceFeatureProc)
        d.faceFeatureProc(&viewer, r.state, r.image.get(), r.centreX, r.centreY, r.values[0], r.values[1], r.values[2],
                          r.values[3], r.feature.get(), d.faceFeatureUser);
      break;
    case kViewerFaceFeatureEx:
      if (d.faceFeatureExProc)
        d.faceFeatureExProc(&viewer, r.state, r.image.get(), r.centreX, r.centreY, r.values[0], r.values[1],
                            r.values[2], r.values[3], r.feature.get(), r.secondResult, d.faceFeatureExUser);
      break;
    default:
      break;
  }
  // The result and its images are freed before the worker is released, so the callback's pointers
  // are valid only during the call.
  result.reset();
  d.detectDoneEvent.Set();
}

}  // namespace tq::display
