/*
 * Writes a PDF of image pages through a byte sink, counting the bytes written so that each
 * object's starting offset can be recorded for the cross-reference table. Begin writes the header,
 * and each AddPage writes an image object, a content stream and a page object. Either the image
 * comes with a soft mask or, in the producer form, it is streamed with a deferred length. Finish
 * writes the page tree, catalogue, table and trailer. Object numbers are offsets_ indexes plus
 * one, and the first failed write sets failed_, after which every later write returns false.
 */
#include "Image/document/PdfWriter.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace tq::pdf {
namespace {

// Object 1 is the catalogue and 2 the page tree; both are written last, once
// every page is known, and page objects point at 2 ahead of time.
constexpr int32_t kCatalogObject = 1;
constexpr int32_t kPagesObject = 2;

// Only one or three components have a colour space; the null returned for any other count makes
// ShapeOk refuse the page.
const char* ColourSpace(int32_t components) {
  switch (components) {
    case 1: return "/DeviceGray";
    case 3: return "/DeviceRGB";
    default: return nullptr;
  }
}

// An indirect reference: 7 gives "7 0 R".
std::string Ref(int32_t number) { return std::to_string(number) + " 0 R"; }

// Also refuses page sizes in points that are infinite, NaN, zero or negative.
bool ShapeOk(const PageImage& image) {
  return image.width > 0 && image.height > 0 && ColourSpace(image.components) && std::isfinite(image.widthPoints) &&
         std::isfinite(image.heightPoints) && image.widthPoints > 0 && image.heightPoints > 0;
}

// An image XObject of the page's pixel size; `maskObject` 0 for none.
std::string ImageDictionary(const PageImage& image, const char* space, PageImage::Filter filter, int32_t maskObject) {
  std::string dictionary = " /Type /XObject /Subtype /Image /Width " + std::to_string(image.width) + " /Height " +
                           std::to_string(image.height) + " /BitsPerComponent 8 /ColorSpace " + space;
  dictionary += filter == PageImage::Filter::kDct ? " /Filter /DCTDecode" : " /Filter /FlateDecode";
  if (maskObject) dictionary += " /SMask " + Ref(maskObject);
  return dictionary;
}

}  // namespace

// %.4f always prints a decimal point, so trimming zeros and then the point never removes integer
// digits. 72.5 gives "72.5" and 100 gives "100". -0.00001 prints "-0.0000", is trimmed to "-0" and
// is returned as "0".
std::string FormatPoints(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", value);
  std::string out = text;
  while (!out.empty() && out.back() == '0') out.pop_back();
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out == "-0" ? "0" : out;
}

// Two zero offsets stand for objects 1 and 2, so the first NewObject returns 3.
PdfWriter::PdfWriter(Sink sink) : sink_(std::move(sink)), offsets_(2, 0) {}

bool PdfWriter::PutBytes(const void* data, size_t size) {
  if (failed_) return false;
  // Empty writes skip the sink, and once failed_ is set no further bytes reach it.
  if (size && !sink_(data, size)) failed_ = true;
  written_ += size;
  return !failed_;
}

bool PdfWriter::Put(const std::string& text) { return PutBytes(text.data(), text.size()); }

int32_t PdfWriter::NewObject() {
  offsets_.push_back(0);
  return static_cast<int32_t>(offsets_.size());
}

// The offset is taken before the "N 0 obj" header, which is where the table must point.
bool PdfWriter::StartObject(int32_t number) {
  offsets_[number - 1] = written_;
  return Put(std::to_string(number) + " 0 obj\n");
}

bool PdfWriter::PutStream(int32_t number, const std::string& dictionary, const void* data, size_t size) {
  return StartObject(number) && Put("<<" + dictionary + " /Length " + std::to_string(size) + ">>\nstream\n") &&
         PutBytes(data, size) && Put("\nendstream\nendobj\n");
}

bool PdfWriter::Begin() {
  // The second line's high bytes tell transfer tools that the file is binary.
  static const char kHeader[] = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  return PutBytes(kHeader, sizeof kHeader - 1);
}

int32_t PdfWriter::PutProducedStream(const std::string& dictionary, const Producer& produce) {
  // The numbers of the stream and of its length are given back when nothing
  // comes, so that the table never lists an object that is not there.
  const size_t objectsBefore = offsets_.size();
  const int32_t streamObject = NewObject(), lengthObject = NewObject();
  bool started = false;
  uint64_t start = 0;
  // The sink writes the header itself, on its first call only.
  const Sink put = [&](const void* data, size_t size) {
    if (!started) {
      started = true;
      if (!StartObject(streamObject) || !Put("<<" + dictionary + " /Length " + Ref(lengthObject) + ">>\nstream\n"))
        return false;
      // start is taken after the header so that the length counts only the producer's bytes.
      start = written_;
    }
    return PutBytes(data, size);
  };
  const bool produced = produce(put);
  if (!started) {
    offsets_.resize(objectsBefore);
    return 0;
  }
  if (!produced) {
    failed_ = true;  // a cut stream: no table can describe the document now
    return 0;
  }
  const uint64_t length = written_ - start;
  // The length is written as its own object after the stream, matching the indirect /Length named
  // in the header.
  const bool ok = Put("\nendstream\nendobj\n") && StartObject(lengthObject) &&
                  Put(std::to_string(length) + "\nendobj\n");
  return ok ? streamObject : 0;
}

bool PdfWriter::PutPageObjects(const PageImage& image, int32_t imageObject) {
  const std::string w = FormatPoints(image.widthPoints), h = FormatPoints(image.heightPoints);
  // The cm operator scales the image's unit square to the page size, and the MediaBox has the same
  // size, so the picture fills the page: 612 by 792 points gives "q 612 0 0 792 0 0 cm /Im0 Do Q".
  const std::string contents = "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q\n";
  const int32_t contentsObject = NewObject();
  if (!PutStream(contentsObject, "", contents.data(), contents.size())) return false;

  const int32_t pageObject = NewObject();
  if (!StartObject(pageObject) ||
      !Put("<< /Type /Page /Parent " + Ref(kPagesObject) + " /MediaBox [0 0 " + w + " " + h +
           "] /Resources << /XObject << /Im0 " + Ref(imageObject) + " >> >> /Contents " + Ref(contentsObject) +
           " >>\nendobj\n"))
    return false;
  pageObjects_.push_back(pageObject);
  return true;
}

bool PdfWriter::AddPage(const PageImage& image) {
  if (!ShapeOk(image) || !image.data || image.size == 0 || failed_) return false;
  int32_t maskObject = 0;
  if (image.softMask && image.softMaskSize) {
    // The mask is written first so that the image dictionary can name its number.
    maskObject = NewObject();
    if (!PutStream(maskObject, ImageDictionary(image, "/DeviceGray", PageImage::Filter::kFlate, 0), image.softMask,
                   image.softMaskSize))
      return false;
  }
  const int32_t imageObject = NewObject();
  return PutStream(imageObject, ImageDictionary(image, ColourSpace(image.components), image.filter, maskObject),
                   image.data, image.size) &&
         PutPageObjects(image, imageObject);
}

bool PdfWriter::AddPage(const PageImage& image, const Producer& produce) {
  if (!ShapeOk(image) || !produce || failed_) return false;
  const int32_t imageObject =
      PutProducedStream(ImageDictionary(image, ColourSpace(image.components), image.filter, 0), produce);
  return imageObject && PutPageObjects(image, imageObject);
}

bool PdfWriter::Finish() {
  std::string kids;
  // Kids keep the order in which the pages were added.
  for (int32_t page : pageObjects_) kids += (kids.empty() ? "" : " ") + Ref(page);
  if (!StartObject(kPagesObject) ||
      !Put("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageObjects_.size()) + " >>\nendobj\n"))
    return false;
  if (!StartObject(kCatalogObject) || !Put("<< /Type /Catalog /Pages " + Ref(kPagesObject) + " >>\nendobj\n"))
    return false;

  const uint64_t xrefOffset = written_;
  // The count is one more than the objects because entry 0 is the free head of the list, written
  // with generation 65535.
  std::string table = "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
  char entry[32];
  for (uint64_t offset : offsets_) {
    std::snprintf(entry, sizeof entry, "%010" PRIu64 " 00000 n \n", offset);  // 20 bytes each
    table += entry;
  }
  // startxref gives the offset of the xref keyword, taken before the table was built.
  table += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root " + Ref(kCatalogObject) +
           " >>\nstartxref\n" + std::to_string(xrefOffset) + "\n%%EOF\n";
  return Put(table);
}

}  // namespace tq::pdf
