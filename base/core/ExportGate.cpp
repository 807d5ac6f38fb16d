#include "core/ExportGate.h"

#include <QThread>
#include <new>
#include <opencv2/core.hpp>

namespace tq {

TqResult CurrentExceptionResult() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return TQ_E_NO_MEMORY;
  } catch (const cv::Exception& e) {
    return e.code == cv::Error::StsNoMem ? TQ_E_NO_MEMORY : TQ_E_FAILED;
  } catch (...) {
    return TQ_E_FAILED;
  }
}

Gate& Gate::Thread(const QThread* owner) {
  return Fail(owner != QThread::currentThread(), TQ_E_WRONG_THREAD);
}

}  // namespace tq
