#include "platform/PrintOutputFile.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/PdfCompleteness.h"

namespace platform {
namespace {

// Why writes into `fd` fail now: one more block written past its end, which
// the caller throws away with the file. Never past the process's file size
// limit, which would raise SIGXFSZ: a file at the limit is EFBIG without a
// write. 0 when the block went in.
int WhyWritesFail(int fd) {
  struct stat info{};
  if (fd < 0 || ::fstat(fd, &info) != 0) return 0;
  rlimit limit{};
  off_t room = 64 * 1024;  // past the last, partly filled page of any disk
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    if (static_cast<rlim_t>(info.st_size) >= limit.rlim_cur) return EFBIG;
    room = std::min<off_t>(room, static_cast<off_t>(limit.rlim_cur - static_cast<rlim_t>(info.st_size)));
  }
  const std::vector<char> block(static_cast<size_t>(room), 0);
  // A short write filled what room was left; the next one says why not more.
  for (size_t done = 0; done < block.size();) {
    const ssize_t written =
        ::pwrite(fd, block.data() + done, block.size() - done, info.st_size + static_cast<off_t>(done));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) break;
    done += static_cast<size_t>(written);
  }
  return 0;
}

}  // namespace

// The engine opens the file by its name, and it is read back to be judged.
PrintOutputFile::PrintOutputFile(std::string target)
    : file_(target, {}, AtomicFile::Writes::kAnywhere), intoFile_(!target.empty()) {}

bool PrintOutputFile::Open() { return !intoFile_ || file_.Open(); }

bool PrintOutputFile::Commit() {
  if (!intoFile_) return true;
  if (!IsCompletePdf(file_.TemporaryPath())) {
    const int error = WhyWritesFail(file_.Descriptor());
    file_.Discard();
    errno = error;
    return false;
  }
  return file_.Commit();
}

}  // namespace platform
