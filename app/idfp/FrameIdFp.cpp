// The main window's ID card and fingerprint services: it opens the one ID
// reader and the one fingerprint collector it uses as their devices arrive,
// closes them as they go, keeps the last fingerprint template with its
// finger image between two openings of the fingerprint window, and hands
// arrivals, removals and results to whichever device window is open.
#include "app/FrameWnd.h"
#include "app/idfp/FpCollectorDialog.h"
#include "app/idfp/IdReaderDialog.h"

namespace scanner {
namespace {

enum { kArrival = 1, kRemoval = 2 };

}  // namespace

void FrameWnd::ShowIdReaderDialog() {
  IdReaderDialog dialog(*this);
  idReaderDialog_ = &dialog;
  dialog.ShowModal();
  idReaderDialog_ = nullptr;
}

void FrameWnd::ShowFpCollectorDialog() {
  FpCollectorDialog dialog(*this);
  fpCollectorDialog_ = &dialog;
  dialog.ShowModal();
  fpCollectorDialog_ = nullptr;
}

TqResult FrameWnd::StartReadIdCard() { return sdk_.StartReadIdCard(idReader_, this); }

TqResult FrameWnd::StopReadIdCard() { return sdk_.StopReadIdCard(idReader_); }

bool FrameWnd::StartFpTemplateDetect() { return sdk_.EnableFpTemplateDetect(fpCollector_, fpMgr_, this) == TQ_OK; }

bool FrameWnd::StartFpFeatureDetect() { return sdk_.EnableFpFeatureDetect(fpCollector_, fpMgr_, this) == TQ_OK; }

bool FrameWnd::StopFpDetect() { return sdk_.DisableFpCollectorDetect(fpCollector_) == TQ_OK; }

void FrameWnd::IdReaderChanged(Handle manager, int32_t index, int32_t event) {
  // Inside the manager's creation the handle has not been handed back yet.
  idReaderMgr_ = manager;
  if (event == kArrival) {
    if (idReader_ || sdk_.CreateIdReader(manager, index, &idReader_) != TQ_OK) return;
    if (idReaderDialog_) idReaderDialog_->ShowLinked();
  } else if (event == kRemoval) {
    int32_t held = -1;
    if (!idReader_ || sdk_.GetIdReaderIndex(idReader_, &held) != TQ_OK || held != index) return;
    if (idReaderDialog_) idReaderDialog_->ShowUnlinked();
    sdk_.DestroyIdReader(idReader_);
    idReader_ = nullptr;
  }
}

void FrameWnd::IdCardRead(Handle, IdInfo info) {
  if (idReaderDialog_) idReaderDialog_->ShowIdInfo(info);
}

void FrameWnd::FpCollectorChanged(Handle manager, int32_t index, int32_t event) {
  fpCollectorMgr_ = manager;
  if (event == kArrival) {
    if (fpCollector_ || sdk_.CreateFpCollector(manager, index, &fpCollector_) != TQ_OK) return;
    if (fpCollectorDialog_) fpCollectorDialog_->ShowLinked();
  } else if (event == kRemoval) {
    int32_t held = -1;
    if (!fpCollector_ || sdk_.GetFpCollectorIndex(fpCollector_, &held) != TQ_OK || held != index) return;
    if (fpCollectorDialog_) fpCollectorDialog_->ShowUnlinked();
    sdk_.DestroyFpCollector(fpCollector_);
    fpCollector_ = nullptr;
  }
}

void FrameWnd::FpTemplate(Handle, int32_t state, TqImage image, TqBuffer buffer) {
  // The image is kept only with the template it belongs to: a finger whose
  // template could not be made must not stand in for the template's finger
  // the next time the window opens.
  if (buffer) {
    TqBuffer keptTemplate = nullptr;
    TqImage keptImage = nullptr;
    if (sdk_.CloneBuffer(buffer, &keptTemplate) == TQ_OK) {
      if (image && sdk_.CloneImage(image, &keptImage) != TQ_OK) keptImage = nullptr;
      sdk_.DestroyBuffer(fpTemplate_);
      sdk_.DestroyImage(fpImage_);
      fpTemplate_ = keptTemplate;
      fpImage_ = keptImage;
    }
  }
  if (fpCollectorDialog_) fpCollectorDialog_->OnTemplate(state, image, buffer);
}

void FrameWnd::FpFeature(Handle, int32_t state, TqImage image, TqBuffer buffer) {
  if (fpCollectorDialog_) fpCollectorDialog_->OnFeature(state, image, buffer);
}

}  // namespace scanner
