#include "app/compose/ComposeTicked.h"

#include <QFileInfo>

#include "app/FailuresByReason.h"
#include "app/FrameWnd.h"
#include "app/MsgBox.h"
#include "app/SystemReason.h"
#include "app/capture/FileNaming.h"
#include "app/compose/Compose.h"
#include "app/sdk/StripItems.h"

namespace scanner {
namespace {

// The picture files of `files`, in order.
std::vector<std::wstring> ImageFiles(std::vector<std::wstring> files) {
  std::erase_if(files, [](const std::wstring& path) { return !IsImageFile(path); });
  return files;
}

// The document was not saved into `folder` for `reason`.
QString NotSaved(const QString& folder, const QString& reason) {
  return QStringLiteral("合成文档未能保存到“%1”：%2").arg(folder, reason);
}

QString Quoted(const std::wstring& path) {
  return QStringLiteral("“%1”").arg(QFileInfo(QString::fromStdWString(path)).fileName());
}

// What the user is told of a composition that left something out or wrote
// nothing; empty when every file went in.
QString ComposeMessage(bool written, const ComposeReport& report, bool cancelled, const QString& folder) {
  FailuresByReason out;
  for (const ComposeReport::LeftOut& file : report.leftOut) {
    if (file.result == TQ_E_NOT_DECODABLE) out.Add(Quoted(file.file), PictureNotLoadedReason(file.file));
    else if (written || file.result != report.result) out.Add(Quoted(file.file), file.error, file.result);
  }
  if (written) return out.Message(QStringLiteral("%1未合成到文档中：%2"));
  QString head;
  // The folder is named where the writing failed, not where the pictures did.
  if (report.result != TQ_OK) head = NotSaved(folder, SystemReason(report.error, report.result));
  else if (cancelled) return {};  // ended by the user before any picture went in
  else head = QStringLiteral("合成文档未能保存：勾选的图片都无法读取");
  const QString unread = out.Message(QStringLiteral("无法读取%1：%2"));
  return head + (unread.isEmpty() ? QString() : "\n" + unread);
}

}  // namespace

void ComposeTickedImages(FrameWnd& frame, const std::wstring& extension,
                         const std::vector<std::wstring>& tickedWhenAsked) {
  Sdk& sdk = frame.SdkCalls();
  const std::vector<std::wstring> files =
      ImageFiles(tickedWhenAsked.empty() ? TickedItemPaths(sdk, frame.Strip()) : tickedWhenAsked);
  if (files.empty()) {
    ShowMessage(&frame, QStringLiteral("你还未选中任何图片!"));
    return;
  }
  const OptionStore& options = frame.Options();
  // The name is reserved by an empty file until the document replaces it.
  int error = 0;
  const std::wstring output =
      ReserveSaveFile(options.GetSavePath(), L"Image", L"", extension, options.GetNameStyle(), SystemClock(), &error);
  // Told with the folder: a document not written has no name to tell.
  const QString folder = QString::fromStdWString(SaveFolderPath(options.GetSavePath(), L"Image"));
  if (output.empty()) {
    ShowMessage(&frame, NotSaved(folder, SystemReason(error, TQ_E_IO)));
    return;
  }

  Compose window(&frame, sdk);
  window.SetJob(output, files, options.GetCaptureQuality());
  window.ShowModal();
  const bool written = window.Finish() == 1;
  if (written) sdk.AddThumbnailItem(frame.Strip(), output);
  else DropReservedFile(output);
  const QString told = ComposeMessage(written, window.Report(), window.Cancelled(), folder);
  if (!told.isEmpty()) ShowMessage(&frame, told);
}

}  // namespace scanner
