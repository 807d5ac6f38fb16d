#include "core/ExportGate.h"

#include <QThread>

namespace tq {

Gate& Gate::Thread(const QThread* owner) {
  return Fail(owner != QThread::currentThread(), TQ_E_WRONG_THREAD);
}

}  // namespace tq
