#include "app/SystemReason.h"

#include <cerrno>
#include <cstring>

namespace scanner {

QString SystemReason(int error, TqResult result) {
  switch (error) {
    case 0: return QStringLiteral("错误码%1").arg(result);
    case ENOSPC: return QStringLiteral("磁盘空间不足");
    case EDQUOT: return QStringLiteral("超出磁盘配额");
    case EFBIG: return QStringLiteral("文件超过了文件系统允许的大小");  // a FAT stick's 4 GB, a size limit
    case EROFS: return QStringLiteral("只读文件系统");
    case EACCES:
    case EPERM: return QStringLiteral("没有写入权限");
    case ENOTDIR: return QStringLiteral("保存路径不是文件夹");
    case ENOENT: return QStringLiteral("保存路径不存在");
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

QString WithSystemReason(const QString& text, int error) {
  return error == 0 ? text : text + QStringLiteral("：") + SystemReason(error, TQ_E_IO);
}

}  // namespace scanner
