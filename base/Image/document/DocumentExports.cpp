// Exports of the multi-page image writer and reader.
#include "Image/document/ImageDocument.h"
#include "core/ExportGate.h"

using namespace tq;

extern "C" {

TQAPI TqResult TqCreateImageWriter(const wchar_t* path, TqImage image, int32_t quality, TqImageWriter* writer) {
  // A nonzero result from the chained argument checks is returned before any work is done.
  if (TqResult r = Gate().Out(writer).In(path).In(image)) return r;
  return Guarded([&] { return StartImageDocument(NativePath(path), *image, quality, writer); });
}

TQAPI TqResult TqCreateImageWriterWithStream(TqStream stream, int32_t format, TqImage image, int32_t quality,
                                             TqImageWriter* writer) {
  if (TqResult r = Gate().Out(writer).In(stream).In(image)) return r;
  return Guarded([&] { return StartImageDocumentInStream(stream, format, *image, quality, writer); });
}

TQAPI TqResult TqSaveImageToImageWriter(TqImageWriter writer, TqImage image, int32_t quality) {
  if (TqResult r = Gate().Handle(writer).In(image)) return r;
  return Guarded([&] { return AppendImagePage(*writer, *image, quality); });
}

TQAPI TqResult TqDestroyImageWriter(TqImageWriter writer) {
  if (TqResult r = Gate().Handle(writer)) return r;
  // FinishImageDocument frees the writer whatever it returns, so the handle must not be used
  // afterwards.
  return Guarded([&] { return FinishImageDocument(writer); });
}

TQAPI TqResult TqOpenImageReader(const wchar_t* path, TqImageReader* reader) {
  if (TqResult r = Gate().Out(reader).In(path)) return r;
  return Guarded([&] { return OpenImageReaderFile(NativePath(path), reader); });
}

TQAPI TqResult TqOpenImageReaderWithStream(TqStream stream, TqImageReader* reader) {
  if (TqResult r = Gate().Out(reader).In(stream)) return r;
  return Guarded([&] {
    const std::span<const uint8_t> contents = StreamBytes(*stream);
    // The stream's contents are copied into a vector that the reader keeps, so the reader does not
    // depend on the stream after opening.
    return OpenImageReaderBytes(std::vector<uint8_t>(contents.begin(), contents.end()), reader);
  });
}

TQAPI TqResult TqCloseImageReader(TqImageReader reader) {
  if (TqResult r = Gate().Handle(reader)) return r;
  return tq::Guarded([&] {
    // The record owns the encoded bytes and any GIF composer, so deleting it releases all of them.
    delete reader;
    return TQ_OK;
  });
}

TQAPI TqResult TqGetImageReaderPageCount(TqImageReader reader, int32_t* count) {
  // Only reads the count fixed when the reader was opened; nothing is decoded here.
  if (TqResult r = Gate().Handle(reader).Out(count)) return r;
  *count = reader->pages;
  return TQ_OK;
}

TQAPI TqResult TqLoadImageFromImageReader(TqImageReader reader, int32_t index, int32_t type, TqImage* image) {
  if (TqResult r = Gate().Handle(reader).Out(image)) return r;
  // Index and type are checked inside LoadImageReaderPage, not by the gate.
  return Guarded([&] { return LoadImageReaderPage(*reader, index, type, image); });
}

}  // extern "C"
