#pragma once
// libtiff, loaded when the first TIFF is read or written, so that a process
// that never touches one does not map it nor the codecs it pulls in (LERC,
// JBIG, deflate, WebP). Only its header is used at build time.
#include <tiffio.h>

namespace tq {

// The entry points the TIFF codec calls, each member named as the function
// without its "TIFF" prefix and typed as the header declares it (the
// variadic field functions keep their variadic type).
#define TQ_TIFF_FUNCTIONS(X)                                                                                \
  X(OpenOptionsAlloc) X(OpenOptionsFree) X(OpenOptionsSetErrorHandlerExtR) X(OpenOptionsSetWarningHandlerExtR) \
  X(OpenOptionsSetMaxSingleMemAlloc) X(ClientOpenExt) X(Close) X(Flush) X(GetField) X(GetFieldDefaulted)       \
  X(SetField) X(IsTiled) X(ScanlineSize64) X(ReadScanline) X(WriteScanline) X(RGBAImageOK)                     \
  X(ReadRGBAImageOriented) X(DefaultStripSize) X(WriteDirectory) X(NumberOfDirectories) X(SetDirectory)

struct TiffApi {
#define TQ_TIFF_MEMBER(name) decltype(&::TIFF##name) name;
  TQ_TIFF_FUNCTIONS(TQ_TIFF_MEMBER)
#undef TQ_TIFF_MEMBER
};

// libtiff's functions, loaded on the first call and kept for the life of the
// process; null when the library or one of the entry points is missing (the
// reason goes to the SDK log once; every TIFF then fails to open, as a file
// that cannot be read or written does).
const TiffApi* Tiff();

}  // namespace tq
