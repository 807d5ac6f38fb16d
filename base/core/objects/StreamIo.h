#pragma once
// A FILE* over a stream record for code that reads and writes through stdio.
#include <cstdio>

#include "core/objects/StreamRecord.h"

namespace tq {

// The stream's stdio view, made on first request and closed with the stream.
// Unbuffered: every read, write and seek goes straight to the record. Null
// when it cannot be made.
FILE* StreamIoView(TqStreamRec* stream);

}  // namespace tq
