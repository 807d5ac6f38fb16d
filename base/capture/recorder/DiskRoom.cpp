#include "capture/recorder/DiskRoom.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tq::capture {

RoomResult ReserveRoomUpTo(int fd, int64_t reservedBytes, int64_t bytes) {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<uint64_t>(bytes) > limit.rlim_cur) {
    errno = EFBIG;  // what the write past it would have met
    return RoomResult::kNoRoom;
  }
  if (bytes <= reservedBytes) return RoomResult::kReserved;
  for (;;) {
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, reservedBytes, bytes - reservedBytes) == 0) return RoomResult::kReserved;
    if (errno == EINTR) continue;
    return errno == EOPNOTSUPP || errno == ENOSYS ? RoomResult::kUnsupported : RoomResult::kNoRoom;
  }
}

void ReleaseRoom(int fd, int64_t reservedBytes) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return;
  // Setting the size it has already drops the blocks past the end on the
  // file systems that keep them (ext4, tmpfs); punching them out covers
  // those that skip an unchanged size.
  if (ftruncate(fd, info.st_size) != 0 || reservedBytes <= info.st_size) return;
  fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, info.st_size, reservedBytes - info.st_size);
}

}  // namespace tq::capture
