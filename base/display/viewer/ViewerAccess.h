#pragma once
// The shape every viewer export shares: the common checks, then, with
// exceptions turned into result codes, the live-handle lookup (a destroyed
// viewer gives 4), the window-thread rule (6) and the work on the record.
#include <QThread>

#include "core/ExportGate.h"
#include "display/LiveHandles.h"
#include "display/viewer/ViewerRecord.h"

namespace tq::display {

LiveHandles<TqViewerRec>& LiveViewers();

enum class ViewerThread { kAny, kWindow };

template <typename Work>
TqResult WithViewer(TqViewer handle, TqResult checks, ViewerThread rule, Work&& work) {
  if (checks) return checks;
  return Guarded([&]() -> TqResult {
    const std::shared_ptr<TqViewerRec> viewer = LiveViewers().Find(handle);
    if (!viewer) return TQ_E_NULL_HANDLE;
    if (rule == ViewerThread::kWindow && viewer->ownerThread != QThread::currentThread()) return TQ_E_WRONG_THREAD;
    return work(*viewer);
  });
}

}  // namespace tq::display
