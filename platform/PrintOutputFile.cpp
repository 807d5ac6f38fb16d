#include "platform/PrintOutputFile.h"

#include "platform/PdfCompleteness.h"

namespace platform {

// The engine opens the file by its name, and it is read back to be judged.
PrintOutputFile::PrintOutputFile(std::string target)
    : file_(target, {}, AtomicFile::Writes::kAnywhere), intoFile_(!target.empty()) {}

bool PrintOutputFile::Open() { return !intoFile_ || file_.Open(); }

bool PrintOutputFile::Commit() {
  if (!intoFile_) return true;
  if (!IsCompletePdf(file_.TemporaryPath())) {
    file_.Discard();
    return false;
  }
  return file_.Commit();
}

}  // namespace platform
