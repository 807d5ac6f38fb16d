#include "app/capture/Printing.h"

#include <QImageReader>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace scanner {

bool PrintImageFile(const std::wstring& path, QPrinter& printer) {
  QImageReader reader(QString::fromStdWString(path));
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  if (image.isNull()) return false;
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const QRect page = painter.viewport();
  QSize size = image.size();
  size.scale(page.size(), Qt::KeepAspectRatio);
  const QRect place(page.x() + (page.width() - size.width()) / 2, page.y() + (page.height() - size.height()) / 2,
                    size.width(), size.height());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(place, image);
  return painter.end();
}

bool PrintWithDialog(QWidget* owner, const std::wstring& path) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QString::fromStdWString(path).section('/', -1));
  QPrintDialog dialog(&printer, owner);
  if (dialog.exec() != QDialog::Accepted) return false;
  return PrintImageFile(path, printer);
}

}  // namespace scanner
