#include "app/SystemReason.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Text.h"

namespace scanner {
namespace {

QString PlaceReason(int error, FailedPlace place) {
  const bool missing = error == ENOENT;
  switch (place) {
    case FailedPlace::kSaveFolder:
      return missing ? QStringLiteral("保存路径不存在") : QStringLiteral("保存路径不是文件夹");
    case FailedPlace::kFile:
      return missing ? QStringLiteral("文件已不存在") : QStringLiteral("文件所在的路径不是文件夹");
    case FailedPlace::kTrash:
      // The disk's Trash could not be made: something else holds its name.
      return missing ? QStringLiteral("无法在该磁盘上建立回收站")
                     : QStringLiteral("该磁盘上的回收站不是文件夹");
    case FailedPlace::kFolder:
      return missing ? QStringLiteral("文件夹不存在") : QStringLiteral("所选路径不是文件夹");
  }
  return {};
}

}  // namespace

QString SystemReason(int error, TqResult result, FailedPlace place) {
  switch (error) {
    case 0:
      if (result == TQ_E_NOT_DECODABLE) return QStringLiteral("不是图片，或图片已损坏");
      if (result == TQ_E_NO_MEMORY) return QStringLiteral("内存不足");
      return QStringLiteral("错误码%1").arg(result);
    case ENOSPC: return QStringLiteral("磁盘空间不足");
    case EDQUOT: return QStringLiteral("超出磁盘配额");
    case EFBIG: return QStringLiteral("文件超过了文件系统允许的大小");  // a FAT stick's 4 GB, a size limit
    case EROFS: return QStringLiteral("只读文件系统");
    case EACCES:
    case EPERM: return QStringLiteral("没有写入权限");
    case ENOTDIR:
    case ENOENT: return PlaceReason(error, place);
    case ENAMETOOLONG: return QStringLiteral("文件名或路径太长");
    case EISDIR: return QStringLiteral("同名的文件夹已存在");
    case EEXIST: return QStringLiteral("同名的文件已存在");
    case EINVAL: return QStringLiteral("名称无效");  // a name the file system refuses (a FAT disk's '?')
    case EMFILE:
    case ENFILE: return QStringLiteral("打开的文件过多");
    case EIO: return QStringLiteral("读写错误");
    default: {
      char text[256] = {};
      return QString::fromLocal8Bit(strerror_r(error, text, sizeof text));
    }
  }
}

QString WithSystemReason(const QString& text, int error, FailedPlace place) {
  return error == 0 ? text : text + QStringLiteral("：") + SystemReason(error, TQ_E_IO, place);
}

QString PictureReadFailure(const std::wstring& path) {
  const std::string name = platform::WideToUtf8(path);
  // Opened without blocking: a FIFO put in the picture's place must not hang
  // the window.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == EACCES || error == EPERM) return QStringLiteral("没有读取权限");
    return SystemReason(error, TQ_E_IO, FailedPlace::kFile);
  }
  struct stat info{};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  if (!regular) return QStringLiteral("不是图片文件");
  TqImageReader reader = nullptr;
  const TqResult opened = TqOpenImageReader(path.c_str(), &reader);
  int32_t pages = 0;
  if (opened == TQ_OK) {
    TqGetImageReaderPageCount(reader, &pages);
    TqCloseImageReader(reader);
  }
  if (opened == TQ_OK && pages > 0) return {};
  return SystemReason(0, TQ_E_NOT_DECODABLE);
}

QString PictureNotLoadedReason(const std::wstring& path) {
  const QString reason = PictureReadFailure(path);
  return reason.isEmpty() ? SystemReason(0, TQ_E_NOT_DECODABLE) : reason;
}

}  // namespace scanner
