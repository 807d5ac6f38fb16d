#include "core/ExportGate.h"

#include <QThread>
#include <exception>
#include <new>

#include "core/ImagingServices.h"

namespace tq {

TqResult CurrentExceptionResult() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return TQ_E_NO_MEMORY;
  } catch (const std::exception& e) {
    // The imaging libraries' errors can only come once the imaging half is in.
    const ImagingServices* imaging = LoadedImagingServices();
    return imaging && imaging->isOutOfMemory(e) ? TQ_E_NO_MEMORY : TQ_E_FAILED;
  } catch (...) {
    return TQ_E_FAILED;
  }
}

Gate& Gate::Thread(const QThread* owner) {
  return Fail(owner != QThread::currentThread(), TQ_E_WRONG_THREAD);
}

}  // namespace tq
