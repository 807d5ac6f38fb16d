#include "app/capture/Printing.h"

#include <QFile>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <cerrno>

#include "app/SystemReason.h"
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

// `error` gets the system's reason where the output file could not be
// made or kept (0 for other failures: Qt's engines give none).
bool PrintPages(PictureReader& reader, QPrinter& printer, int* error) {
  *error = 0;
  if (reader.Pages() <= 0) return false;
  QImage page = reader.Page(0);
  if (page.isNull()) return false;
  // Printing into a file (the dialog's PDF choice): the engine writes
  // beside it, and the file is replaced only once it came out whole.
  const QString target = printer.outputFileName();
  platform::PrintOutputFile output(QFile::encodeName(target).toStdString());
  errno = 0;
  if (!output.Open()) {
    *error = errno;
    return false;
  }
  if (output.IntoFile()) printer.setOutputFileName(QFile::decodeName(output.Path().c_str()));
  const bool painted = PaintPages(reader, std::move(page), printer);
  if (output.IntoFile()) printer.setOutputFileName(target);
  if (!painted) return false;
  errno = 0;
  if (output.Commit()) return true;
  *error = errno;
  return false;
}

}  // namespace

bool PrintImageFile(Sdk& sdk, const std::wstring& path, QPrinter& printer, int* error) {
  PictureReader reader(sdk, path);
  int reason = 0;
  const bool printed = PrintPages(reader, printer, &reason);
  if (error) *error = reason;
  return printed;
}

QString PrintFailedMessage(const std::wstring& path, const PrintFailure& failure) {
  const QString failed = QStringLiteral("打印“%1”失败!").arg(QString::fromStdWString(path).section('/', -1));
  if (failure.error != 0 && !failure.output.empty())
    return failed + QStringLiteral("：无法写入“%1”：%2")
                        .arg(QString::fromStdWString(failure.output),
                             SystemReason(failure.error, TQ_E_IO, FailedPlace::kFolder));
  if (failure.error != 0) return WithSystemReason(failed, failure.error, FailedPlace::kFolder);
  // No system reason: the picture itself may be what failed.
  const QString unread = PictureReadFailure(path);
  return unread.isEmpty() ? failed : failed + QStringLiteral("：") + unread;
}

PrintOutcome PrintWithDialog(Sdk& sdk, QWidget* owner, const std::wstring& path, PrintFailure* failure) {
  if (failure) *failure = {};
  // A file that cannot be read is told before a printer is asked for.
  PictureReader reader(sdk, path);
  if (reader.Pages() <= 0) return PrintOutcome::kFailed;
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QString::fromStdWString(path).section('/', -1));
  QPrintDialog dialog(&printer, owner);
  if (dialog.exec() != QDialog::Accepted) return PrintOutcome::kCancelled;
  int reason = 0;
  const bool printed = PrintPages(reader, printer, &reason);
  if (failure && reason != 0) *failure = {reason, printer.outputFileName().toStdWString()};
  return printed ? PrintOutcome::kPrinted : PrintOutcome::kFailed;
}

}  // namespace scanner
