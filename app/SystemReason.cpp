#include "app/SystemReason.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

// The first folder on the path of `folder` (the folder included) that is
// something else; `folder` itself when each one that is there is a folder.
std::string NotAFolderOnPath(const std::string& folder) {
  for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string part = folder.substr(0, end);
    struct stat info{};
    if (!part.empty() && ::stat(part.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) return part;
    if (end == std::string::npos) return folder;
  }
}

}  // namespace

QString SystemReason(int error, TqResult result, FailedPlace place) {
  switch (error) {
    case 0:
      if (result == TQ_E_NOT_DECODABLE) return QStringLiteral("不是图片，或图片已损坏");
      if (result == TQ_E_NO_MEMORY) return QStringLiteral("内存不足");
      return QStringLiteral("错误码%1").arg(result);
    case ENOTDIR:
    case ENOENT: return PlaceReason(error, place);
    // Room and limits of the disk.
    case ENOSPC: return QStringLiteral("磁盘空间不足");
    case EDQUOT: return QStringLiteral("超出磁盘配额");
    case EFBIG: return QStringLiteral("文件超过了文件系统允许的大小");  // a FAT stick's 4 GB, a size limit
    case EOVERFLOW: return QStringLiteral("文件太大，无法处理");
    case EROFS: return QStringLiteral("只读文件系统");
    // A move out of a mount (another disk, a folder bound elsewhere).
    case EXDEV: return QStringLiteral("无法在不同的磁盘或挂载点之间移动");
    case EACCES:
    case EPERM: return QStringLiteral("没有写入权限");
    // Names.
    case ENAMETOOLONG: return QStringLiteral("文件名或路径太长");
    case ELOOP: return QStringLiteral("路径中的符号链接过多或成环");
    case EISDIR: return QStringLiteral("同名的文件夹已存在");
    case EEXIST: return QStringLiteral("同名的文件已存在");
    case ENOTEMPTY: return QStringLiteral("文件夹不是空的");
    case EINVAL: return QStringLiteral("名称无效");  // a name the file system refuses (a FAT disk's '?')
    // The system's resources.
    case EMFILE:
    case ENFILE: return QStringLiteral("打开的文件过多");
    case ENOMEM: return QStringLiteral("内存不足");
    case EAGAIN: return QStringLiteral("资源暂时不可用，请稍后再试");
    case EINTR: return QStringLiteral("操作被中断");
    case ENOLCK: return QStringLiteral("无法锁定文件");
    // The disk or device.
    case EIO: return QStringLiteral("读写错误");
    case EBUSY: return QStringLiteral("文件或设备正忙");
    case ETXTBSY: return QStringLiteral("文件正被运行中的程序使用");
    case ENXIO: return QStringLiteral("设备不存在或未连接");
    case ENODEV: return QStringLiteral("设备不存在");
    case EPIPE: return QStringLiteral("接收数据的一方已关闭");
    case EOPNOTSUPP: return QStringLiteral("文件系统不支持该操作");
    // A network file system or a print server.
    case ESTALE: return QStringLiteral("网络文件已失效，请重新打开");
    case ETIMEDOUT: return QStringLiteral("连接超时");
    case ECONNREFUSED: return QStringLiteral("连接被拒绝");
    case ECONNRESET: return QStringLiteral("连接被对方重置");
    case ENOTCONN: return QStringLiteral("网络连接已断开");
    case ENETUNREACH:
    case EHOSTUNREACH: return QStringLiteral("无法连接到网络或主机");
    // Any other reason: the system's number, never its English text.
    default: return QStringLiteral("系统错误 (errno %1)").arg(error);
  }
}

QString SaveFolderReason(int error, TqResult result, const std::wstring& folder) {
  if (error == ENOENT)
    return QStringLiteral("保存路径“%1”不存在").arg(QString::fromStdWString(folder));
  if (error == ENOTDIR) {
    const std::string path = platform::WideToUtf8(folder);
    const std::string inTheWay = NotAFolderOnPath(path);
    if (inTheWay == path) return QStringLiteral("保存路径“%1”不是文件夹").arg(QString::fromStdWString(folder));
    return QStringLiteral("保存路径中的“%1”不是文件夹").arg(QString::fromStdWString(platform::Utf8ToWide(inTheWay)));
  }
  return SystemReason(error, result);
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
