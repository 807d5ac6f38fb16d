#pragma once
// Multi-page TIFF: a writer that adds one page at a time (the image's own
// type and resolution, LZW-compressed) and a reader that decodes any page.
// Single-page TIFF files of the image file functions go through the same two.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/image/ImageRecord.h"
#include "core/objects/StreamRecord.h"

namespace tq {

class ByteSink;

class TiffWriter {
 public:
  TiffWriter();
  // A document not finished is thrown away: a file target stays as it was.
  ~TiffWriter();
  TiffWriter(const TiffWriter&) = delete;
  TiffWriter& operator=(const TiffWriter&) = delete;

  // Starts a document for the file at `path` (UTF-8). Pages go to a temporary
  // file beside it, which replaces the target at Finish(). 15: the folder
  // cannot take the temporary file.
  TqResult OpenFile(const std::string& path);
  // Starts a document in a stream, emptied first; pages are written into it
  // as they come. The stream must outlive the writer.
  TqResult OpenStream(TqStreamRec* stream);
  // Starts a document in `bytes`, emptied first (their room kept), which
  // must outlive the writer.
  TqResult OpenBuffer(ByteBuffer& bytes);
  // Starts a document in memory (see Bytes()).
  TqResult OpenMemory();

  // Every Open... gives 7 when memory runs out, and OpenFile 15 when the
  // file cannot be written.
  // Appends the whole image as the next page: 24-bit colour, 8-bit grey or
  // 32-bit colour with straight alpha, with its resolution. 9: not open;
  // 7 memory; 15 not written (the document keeps its earlier pages).
  TqResult AppendPage(const TqImageRec& image);
  TqResult AppendPage(const TqAlphaImageRec& image);

  // Completes the document. 0, 7 when memory ran out, or 15 when it could
  // not be completed or moved into place (a file target then stays as it
  // was). The writer is closed afterwards either way.
  TqResult Finish();

  int32_t PageCount() const;
  bool IsOpen() const;
  // The finished document of OpenMemory(), valid while the writer is.
  std::span<const uint8_t> Bytes() const;

 private:
  template <typename Image>
  TqResult Append(const Image& image);
  // Opens libtiff on the channel the state names; the state is reset when
  // that fails.
  TqResult OpenState();

  struct State;
  std::unique_ptr<State> state_;
};

class TiffReader {
 public:
  TiffReader();
  ~TiffReader();
  TiffReader(const TiffReader&) = delete;
  TiffReader& operator=(const TiffReader&) = delete;

  // Opens encoded data that the reader keeps. 5: not a decodable TIFF.
  TqResult OpenMemory(std::vector<uint8_t> bytes);
  // Reads the file (UTF-8 path) whole. 5: not a regular file, unreadable or
  // not a decodable TIFF.
  TqResult OpenFile(const std::string& path);

  int32_t PageCount() const;
  // Decodes page `index` (0-based) with the type rule of DecodeImageMemory.
  // 3: index not below the page count; 5: page damaged; 7 memory.
  TqResult DecodePage(int32_t index, int32_t type, TqImageRec** out) const;
  TqResult DecodeAlphaPage(int32_t index, TqAlphaImageRec** out) const;

 private:
  std::vector<uint8_t> bytes_;
  int32_t pages_ = 0;
};

// Single-page conveniences over the two classes, used by the image codecs:
// the page is made in the sink's own bytes where it has them, else in memory
// (libtiff seeks back into what it wrote) and then handed to the sink whole.
// 7 memory, 15 not encoded, or the sink's failure.
TqResult EncodeTiff(const TqImageRec& image, ByteSink& out);
TqResult EncodeTiff(const TqAlphaImageRec& image, ByteSink& out);
int32_t CountTiffPages(std::span<const uint8_t> data);

}  // namespace tq
