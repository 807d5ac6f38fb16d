#pragma once
// The system's reason for a failed file operation in the user's words: the
// one table of wordings that every message of the program uses.
#include <QString>

#include "base/TqBase.h"

namespace scanner {

// The system's error `error` (errno) in the program's language where it is a
// common one, else the system's own text; without an error number (0), the
// SDK's result code `result`.
QString SystemReason(int error, TqResult result);

// `text` with the system's reason for `error` after it as every failure of
// the program tells it ("无法旋转“a.jpg”!：只读文件系统"); `text` alone when
// no reason is known (0).
QString WithSystemReason(const QString& text, int error);

}  // namespace scanner
