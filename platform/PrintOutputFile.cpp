#include "platform/PrintOutputFile.h"

#include "platform/PdfCompleteness.h"

namespace platform {

PrintOutputFile::PrintOutputFile(std::string target) : file_(target), intoFile_(!target.empty()) {}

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
