#pragma once
// Room on the disk kept ahead of a file that grows: blocks reserved beyond
// its end (its size stays), so that what the file still has to take - the
// trailer at the end of a recording - finds its room even once other writes
// have filled the disk.
#include <cstdint>

namespace tq::capture {

enum class RoomResult {
  kReserved,     // the blocks are the file's
  kNoRoom,       // the disk, the quota or the file size limit refuses them
  kUnsupported,  // the file system keeps no reservations (the size limit was met)
};

// Reserves the file's blocks from `reservedBytes` (what earlier calls
// reserved) up to `bytes`. The process's file size limit counts as the
// disk's end, as a write past it would fail. On kNoRoom errno holds the
// reason (ENOSPC, EDQUOT, EFBIG...).
RoomResult ReserveRoomUpTo(int fd, int64_t reservedBytes, int64_t bytes);
// Gives back the blocks reserved beyond the file's end (up to
// `reservedBytes`).
void ReleaseRoom(int fd, int64_t reservedBytes);

}  // namespace tq::capture
