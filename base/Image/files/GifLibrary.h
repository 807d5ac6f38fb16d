#pragma once
// giflib, loaded when the first GIF is read or written, so that a process
// that never touches one does not map it. Only its header is used at build
// time.
#include <gif_lib.h>

namespace tq {

// The entry points the GIF codec calls, each member named and typed as the
// header declares the function.
#define TQ_GIF_FUNCTIONS(X)                                                                                   \
  X(DGifOpen) X(DGifCloseFile) X(DGifGetRecordType) X(DGifGetImageDesc) X(DGifGetLine) X(DGifGetExtension)      \
  X(DGifGetExtensionNext) X(DGifExtensionToGCB) X(DGifGetCode) X(DGifGetCodeNext) X(EGifOpen) X(EGifCloseFile) \
  X(EGifSetGifVersion) X(EGifPutScreenDesc) X(EGifPutImageDesc) X(EGifPutLine) X(EGifPutExtension)             \
  X(EGifPutExtensionLeader) X(EGifPutExtensionBlock) X(EGifPutExtensionTrailer) X(EGifGCBToExtension)          \
  X(GifMakeMapObject) X(GifFreeMapObject)

struct GifApi {
#define TQ_GIF_MEMBER(name) decltype(&::name) name;
  TQ_GIF_FUNCTIONS(TQ_GIF_MEMBER)
#undef TQ_GIF_MEMBER
};

// giflib's functions, loaded on the first call and kept for the life of the
// process; null when the library or one of the entry points is missing (the
// reason goes to the SDK log once; every GIF then fails to open, as a file
// that cannot be read or written does).
const GifApi* Gif();

}  // namespace tq
