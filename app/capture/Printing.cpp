#include "app/capture/Printing.h"

#include <QFile>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/PrintOutputFile.h"

namespace scanner {
namespace {

// A picture file open for reading, closed when this goes.
class PictureReader {
 public:
  PictureReader(Sdk& sdk, const std::wstring& path) : sdk_(sdk) {
    if (sdk_.OpenImageReader(path, &reader_) != TQ_OK) reader_ = nullptr;
    if (reader_ && sdk_.GetImageReaderPageCount(reader_, &pages_) != TQ_OK) pages_ = 0;
  }
  ~PictureReader() {
    if (reader_) sdk_.CloseImageReader(reader_);
  }
  PictureReader(const PictureReader&) = delete;
  PictureReader& operator=(const PictureReader&) = delete;

  int32_t Pages() const { return pages_; }
  QImage Page(int32_t index) {
    QImage page;
    if (sdk_.ReadImageReaderPage(reader_, index, &page) != TQ_OK) return {};
    return page;
  }

 private:
  Sdk& sdk_;
  Handle reader_ = nullptr;
  int32_t pages_ = 0;
};

void PaintFitted(QPainter& painter, const QImage& image) {
  const QRect page = painter.viewport();
  QSize size = image.size();
  size.scale(page.size(), Qt::KeepAspectRatio);
  const QRect place(page.x() + (page.width() - size.width()) / 2, page.y() + (page.height() - size.height()) / 2,
                    size.width(), size.height());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(place, image);
}

// Decodes one page at a time, so a long document never sits in memory whole.
bool PaintPages(PictureReader& reader, QImage page, QPrinter& printer) {
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  for (int32_t index = 0;;) {
    PaintFitted(painter, page);
    if (++index == reader.Pages()) break;
    page = reader.Page(index);
    if (page.isNull() || !printer.newPage()) {
      // What was painted is not a whole print: the job is thrown away.
      printer.abort();
      painter.end();
      return false;
    }
  }
  return painter.end();
}

bool PrintPages(PictureReader& reader, QPrinter& printer) {
  if (reader.Pages() <= 0) return false;
  QImage page = reader.Page(0);
  if (page.isNull()) return false;
  // Printing into a file (the dialog's PDF choice): the engine writes
  // beside it, and the file is replaced only once it came out whole.
  const QString target = printer.outputFileName();
  platform::PrintOutputFile output(QFile::encodeName(target).toStdString());
  if (!output.Open()) return false;
  if (output.IntoFile()) printer.setOutputFileName(QFile::decodeName(output.Path().c_str()));
  const bool painted = PaintPages(reader, std::move(page), printer);
  if (output.IntoFile()) printer.setOutputFileName(target);
  if (!painted) return false;
  return output.Commit();
}

}  // namespace

bool PrintImageFile(Sdk& sdk, const std::wstring& path, QPrinter& printer) {
  PictureReader reader(sdk, path);
  return PrintPages(reader, printer);
}

PrintOutcome PrintWithDialog(Sdk& sdk, QWidget* owner, const std::wstring& path) {
  // A file that cannot be read is told before a printer is asked for.
  PictureReader reader(sdk, path);
  if (reader.Pages() <= 0) return PrintOutcome::kFailed;
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QString::fromStdWString(path).section('/', -1));
  QPrintDialog dialog(&printer, owner);
  if (dialog.exec() != QDialog::Accepted) return PrintOutcome::kCancelled;
  return PrintPages(reader, printer) ? PrintOutcome::kPrinted : PrintOutcome::kFailed;
}

}  // namespace scanner
