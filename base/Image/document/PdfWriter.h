#pragma once
// A small PDF 1.4 writer for documents whose every page is one picture that
// fills it. Pages are written out as they come, so a long document never sits
// in memory; the page tree, the catalogue and the cross-reference table (with
// the byte offset of every object) follow when the document is finished.
// A page's picture may also be written as it is being made (an encoder
// writing straight into the document): its length, unknown until the end,
// then follows the picture as an object of its own.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tq::pdf {

// The picture of one page, already in the form it is stored in.
struct PageImage {
  enum class Filter { kDct, kFlate };
  Filter filter = Filter::kDct;
  int32_t width = 0;       // pixels
  int32_t height = 0;
  int32_t components = 3;  // 1 grey, 3 RGB
  // JPEG data (kDct) or zlib data of 8-bit samples, top row first (kFlate);
  // unused when the page's picture is produced as it is written.
  const uint8_t* data = nullptr;
  size_t size = 0;
  const uint8_t* softMask = nullptr;  // optional zlib data of 8-bit alpha, top row first
  size_t softMaskSize = 0;
  double widthPoints = 0;   // page size, 1/72 inch
  double heightPoints = 0;
};

class PdfWriter {
 public:
  // Every byte of the document goes through `sink`, which returns false when
  // it could not take them.
  using Sink = std::function<bool(const void* data, size_t size)>;
  explicit PdfWriter(Sink sink);

  // Writes the file header. False when the sink failed.
  bool Begin();
  // Writes the page's picture, contents and page objects. False when the
  // image is not well formed (nothing written then) or the sink failed.
  bool AddPage(const PageImage& image);

  // Hands the picture's bytes, in order, to `put`; false when they could not
  // all be made or `put` refused them.
  using Producer = std::function<bool(const Sink& put)>;
  // The same for a picture that `produce` makes as it is written (image.data
  // and image.size are not used; no soft mask). Nothing is written until
  // the first byte comes: a producer that fails before it leaves the
  // document as it was and able to go on. One that fails after it leaves a
  // cut object, and the document fails (Failed()).
  bool AddPage(const PageImage& image, const Producer& produce);
  // Writes the page tree, the catalogue, the cross-reference table and the
  // trailer. False when the sink failed at any point of the document.
  bool Finish();

  int32_t PageCount() const { return static_cast<int32_t>(pageObjects_.size()); }
  bool Failed() const { return failed_; }

 private:
  int32_t NewObject();
  bool StartObject(int32_t number);
  bool Put(const std::string& text);
  bool PutBytes(const void* data, size_t size);
  bool PutStream(int32_t number, const std::string& dictionary, const void* data, size_t size);
  // Its object number, 0 when it failed.
  int32_t PutProducedStream(const std::string& dictionary, const Producer& produce);
  bool PutPageObjects(const PageImage& image, int32_t imageObject);

  Sink sink_;
  uint64_t written_ = 0;
  bool failed_ = false;
  std::vector<uint64_t> offsets_;  // of object i + 1; 0 until written
  std::vector<int32_t> pageObjects_;
};

// A length in points as PDF text: up to four decimals, no trailing zeros.
std::string FormatPoints(double value);

}  // namespace tq::pdf
