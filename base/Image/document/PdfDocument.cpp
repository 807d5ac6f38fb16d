#include "Image/document/PdfDocument.h"

#include <new>
#include <vector>

#include <zlib.h>

#include "Image/document/PdfWriter.h"
#include "Image/files/FormatCodecs.h"
#include "platform/AtomicFile.h"

namespace tq {
namespace {

bool QualityValid(int32_t quality) { return quality >= 0 && quality <= 100; }

// Points for a length in pixels. A picture without a usable resolution is
// placed at one point per pixel (72 DPI), as a PDF reader shows an image that
// states none.
double Points(int32_t pixels, int32_t dpi) { return dpi > 0 ? pixels * 72.0 / dpi : double(pixels); }

bool Deflate(const std::vector<uint8_t>& raw, std::vector<uint8_t>& out) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  try {
    out.resize(size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    return false;
  out.resize(size);
  return true;
}

// An encoder's bytes into the page being written.
class WriterSink final : public ByteSink {
 public:
  explicit WriterSink(const pdf::PdfWriter::Sink& put) : put_(put) {}
  bool Write(const void* data, size_t size) override { return put_(data, size); }
  TqResult Failure() const override { return TQ_E_IO; }

 private:
  const pdf::PdfWriter::Sink& put_;
};

}  // namespace

struct PdfDocument::State {
  explicit State(const std::string& path)
      : file(path), writer([this](const void* data, size_t size) { return file.Write(data, size); }) {}
  platform::AtomicFile file;
  pdf::PdfWriter writer;
};

PdfDocument::PdfDocument() = default;
PdfDocument::~PdfDocument() = default;  // the temporary file goes with an unclosed document

bool PdfDocument::IsOpen() const { return state_ != nullptr; }
int32_t PdfDocument::PageCount() const { return state_ ? state_->writer.PageCount() : 0; }

TqResult PdfDocument::Open(const std::string& path) {
  if (path.empty()) return TQ_E_BAD_ARGUMENT;
  auto state = std::make_unique<State>(path);
  if (!state->file.Open() || !state->writer.Begin()) return TQ_E_IO;
  state_ = std::move(state);
  return TQ_OK;
}

TqResult PdfDocument::AddImagePage(const TqImageRec& image, int32_t quality) {
  if (!state_) return TQ_E_NOT_OPEN;
  if (!QualityValid(quality)) return TQ_E_BAD_ARGUMENT;
  // The encoder writes straight into the document: no copy of the JPEG is
  // held, however large the page. It makes grey JPEGs of grey images and
  // three-component ones of the rest, of the image's own pixel size.
  const PixelSource source = SourceOf(image);
  pdf::PageImage page;
  page.filter = pdf::PageImage::Filter::kDct;
  page.width = image.width;
  page.height = image.height;
  page.components = source.layout == PixelLayout::kGrey8 ? 1 : 3;
  page.widthPoints = Points(image.width, image.xDpi);
  page.heightPoints = Points(image.height, image.yDpi);
  TqResult encoded = TQ_OK;
  const bool added = state_->writer.AddPage(page, [&](const pdf::PdfWriter::Sink& put) {
    WriterSink sink(put);
    try {
      encoded = EncodeJpeg(source, quality, sink);
    } catch (const std::bad_alloc&) {  // before the encoder started: nothing written
      encoded = TQ_E_NO_MEMORY;
    }
    return encoded == TQ_OK;
  });
  if (added) return TQ_OK;
  return encoded != TQ_OK ? encoded : TQ_E_IO;
}

TqResult PdfDocument::AddAlphaImagePage(const TqAlphaImageRec& image, int32_t quality) {
  if (!state_) return TQ_E_NOT_OPEN;
  if (!QualityValid(quality)) return TQ_E_BAD_ARGUMENT;
  const size_t pixels = size_t(image.width) * size_t(image.height);
  std::vector<uint8_t> rgb, alpha, rgbZ, alphaZ;
  try {
    rgb.resize(pixels * 3);
    alpha.resize(pixels);
  } catch (const std::bad_alloc&) {
    return TQ_E_NO_MEMORY;
  }
  // PDF samples run top row first, R, G, B; the image holds B, G, R, A rows
  // bottom-up.
  uint8_t* colour = rgb.data();
  uint8_t* opacity = alpha.data();
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* row = PictureRow(image, y);
    for (int32_t x = 0; x < image.width; ++x, row += 4) {
      *colour++ = row[2];
      *colour++ = row[1];
      *colour++ = row[0];
      *opacity++ = row[3];
    }
  }
  if (!Deflate(rgb, rgbZ) || !Deflate(alpha, alphaZ)) return TQ_E_NO_MEMORY;
  pdf::PageImage page;
  page.filter = pdf::PageImage::Filter::kFlate;
  page.width = image.width;
  page.height = image.height;
  page.components = 3;
  page.data = rgbZ.data();
  page.size = rgbZ.size();
  page.softMask = alphaZ.data();
  page.softMaskSize = alphaZ.size();
  page.widthPoints = Points(image.width, image.xDpi);
  page.heightPoints = Points(image.height, image.yDpi);
  return state_->writer.AddPage(page) ? TQ_OK : TQ_E_IO;
}

TqResult PdfDocument::Close() {
  if (!state_) return TQ_E_NOT_OPEN;
  std::unique_ptr<State> state = std::move(state_);
  // A page that failed half-way through leaves objects the table cannot
  // describe; such a document is thrown away, never moved into place.
  if (state->writer.Failed() || !state->writer.Finish() || !state->file.Commit()) return TQ_E_IO;
  return TQ_OK;
}

namespace {

template <typename Add>
TqResult WriteOnePage(const std::string& path, int32_t quality, Add add) {
  if (!QualityValid(quality)) return TQ_E_BAD_ARGUMENT;
  PdfDocument document;
  if (TqResult r = document.Open(path)) return r;
  if (TqResult r = add(document)) return r;
  return document.Close();
}

}  // namespace

TqResult WritePdfImageFile(const TqImageRec& image, const std::string& path, int32_t quality) {
  return WriteOnePage(path, quality, [&](PdfDocument& d) { return d.AddImagePage(image, quality); });
}

TqResult WritePdfAlphaImageFile(const TqAlphaImageRec& image, const std::string& path, int32_t quality) {
  return WriteOnePage(path, quality, [&](PdfDocument& d) { return d.AddAlphaImagePage(image, quality); });
}

}  // namespace tq
