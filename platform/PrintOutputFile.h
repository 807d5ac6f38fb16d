#pragma once
// Where a print job that goes into a PDF file writes: a temporary file beside
// the target, which replaces the target only when the job's paint engine
// finished it whole (or is then copied into a FIFO or device at the target,
// see AtomicFile.h). Qt's PDF engine never reports a failed write, so a disk
// that fills mid-job would otherwise leave a cut file under the caller's name.
// Dropping the object without Commit() removes the temporary file. One thread
// at a time; the paint engine opens and closes Path() itself.
#include <string>

#include "platform/AtomicFile.h"

namespace platform {

class PrintOutputFile {
 public:
  // `target` "" means the job goes to a printer, not into a file: then
  // Open() and Commit() succeed doing nothing and Path() stays "".
  explicit PrintOutputFile(std::string target);

  // Creates the temporary file. False when that is impossible (folder
  // missing, no permission) or the existing target may not be written.
  bool Open();
  // Where the paint engine is to write.
  const std::string& Path() const { return file_.TemporaryPath(); }
  bool IntoFile() const { return intoFile_; }
  // Call after the engine closed the file. False when the file is not a
  // whole PDF or could not be synced and renamed; the target is then left
  // as it was and the temporary file removed. errno then tells why: the
  // reason the disk gives for writing on past the cut file's end (ENOSPC,
  // EDQUOT, EFBIG), as the engine's own failed writes are not reported; 0
  // when the disk would take more and the cause is unknown.
  bool Commit();
  // Throws the output away (a cancelled job): the target is left as it was.
  void Discard() { file_.Discard(); }

 private:
  AtomicFile file_;
  bool intoFile_;
};

}  // namespace platform
