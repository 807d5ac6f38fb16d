#include "core/print/PrinterRecord.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPrinterInfo>
#include <cstring>

#include "core/image/ImageRecord.h"
#include "core/print/PrintPlacement.h"
#include "platform/Application.h"

namespace tq {
namespace {

// The ROI as a top-down QImage in a form the paint engines take as it is
// (32-bit RGB or 8-bit grey), copied row by row here: the pixels are stored
// bottom-up, and Qt's own flips and conversions hand large images to its
// thread pool.
QImage RoiImage(const TqImageRec& image) {
  const ImageROI& roi = image.roi;
  const int width = RoiWidth(roi), height = RoiHeight(roi);
  const bool colour = image.type == TQ_IMAGE_COLOR;
  QImage picture(width, height, colour ? QImage::Format_RGB32 : QImage::Format_Grayscale8);
  if (picture.isNull()) return picture;
  for (int y = 0; y < height; ++y) {
    const uint8_t* source = PictureRow(image, roi.top + y) + roi.left * BytesPerPixel(image);
    uchar* target = picture.scanLine(y);
    if (!colour) {
      std::memcpy(target, source, static_cast<size_t>(width));
      continue;
    }
    auto* pixels = reinterpret_cast<QRgb*>(target);
    for (int x = 0; x < width; ++x, source += 3) pixels[x] = qRgb(source[2], source[1], source[0]);
  }
  return picture;
}

}  // namespace

bool HaveGuiApplication() { return qobject_cast<QGuiApplication*>(platform::ReadyApplication()) != nullptr; }

TqResult StartPrintJob(std::unique_ptr<QPrinter> printer, TqPrinterRec** out) {
  auto job = std::make_unique<TqPrinterRec>();
  job->printer = std::move(printer);
  const QString target = job->printer->outputFileName();
  job->output = std::make_unique<platform::PrintOutputFile>(QFile::encodeName(target).toStdString());
  if (!job->output->Open()) return TQ_E_IO;
  if (job->output->IntoFile()) job->printer->setOutputFileName(QFile::decodeName(job->output->Path().c_str()));
  if (!job->painter.begin(job->printer.get())) return TQ_E_IO;
  *out = job.release();
  return TQ_OK;
}

TqResult PrintImagePage(TqPrinterRec& job, const TqImageRec& image) {
  QPrinter& printer = *job.printer;
  if (job.pages > 0 && !printer.newPage()) return TQ_E_IO;
  ++job.pages;
  const PrintableArea area{printer.width(), printer.height(), printer.widthMM(), printer.heightMM()};
  PagePlacement place{};
  if (!PlaceImage(RoiWidth(image.roi), RoiHeight(image.roi), image.xDpi, image.yDpi, area, &place)) return TQ_E_IO;
  const QImage picture = RoiImage(image);
  if (picture.isNull()) return TQ_E_NO_MEMORY;
  job.painter.save();
  // Lines dropped or doubled, never blended: what a plain copy does.
  job.painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  job.painter.drawImage(QRect(place.left, place.top, place.width, place.height), picture);
  job.painter.restore();
  return printer.printerState() == QPrinter::Error ? TQ_E_IO : TQ_OK;
}

TqResult EndPrintJob(TqPrinterRec* job) {
  if (job->pages == 0) job->printer->abort();
  const bool ended = job->painter.end();
  bool failed = job->pages > 0 && (!ended || job->printer->printerState() == QPrinter::Error);
  // The engine has closed the file: only now can it be judged whole.
  if (job->pages > 0 && !failed)
    failed = !job->output->Commit();
  else
    job->output->Discard();
  delete job;
  return failed ? TQ_E_IO : TQ_OK;
}

TqResult OpenNamedPrinter(const QString& name, TqPrinterRec** out) {
  const QPrinterInfo info = QPrinterInfo::printerInfo(name);
  if (info.isNull()) return TQ_E_DEVICE;
  return StartPrintJob(std::make_unique<QPrinter>(info, QPrinter::HighResolution), out);
}

}  // namespace tq
