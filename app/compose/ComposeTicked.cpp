#include "app/compose/ComposeTicked.h"

#include "app/FrameWnd.h"
#include "app/MsgBox.h"
#include "app/SystemReason.h"
#include "app/capture/FileNaming.h"
#include "app/compose/Compose.h"
#include "app/sdk/StripItems.h"

namespace scanner {
namespace {

// The strip's items whose check box is ticked and that are picture files,
// in strip order.
std::vector<std::wstring> TickedImageFiles(Sdk& sdk, Handle strip) {
  std::vector<std::wstring> files = TickedItemPaths(sdk, strip);
  std::erase_if(files, [](const std::wstring& path) { return !IsImageFile(path); });
  return files;
}

}  // namespace

void ComposeTickedImages(FrameWnd& frame, const std::wstring& extension) {
  Sdk& sdk = frame.SdkCalls();
  const std::vector<std::wstring> files = TickedImageFiles(sdk, frame.Strip());
  if (files.empty()) {
    ShowMessage(&frame, QStringLiteral("你还未选中任何图片!"));
    return;
  }
  const OptionStore& options = frame.Options();
  // The name is reserved by an empty file until the document replaces it.
  int error = 0;
  const std::wstring output =
      ReserveSaveFile(options.GetSavePath(), L"Image", L"", extension, options.GetNameStyle(), SystemClock(), &error);
  if (output.empty()) {
    // Nothing can be written there: told as a failed capture is.
    ShowMessage(&frame, QStringLiteral("合成文档未能保存：%1").arg(SystemReason(error, TQ_E_IO)));
    return;
  }

  Compose window(&frame, sdk);
  window.SetJob(output, files, options.GetCaptureQuality());
  window.ShowModal();
  if (window.Finish() == 1) sdk.AddThumbnailItem(frame.Strip(), output);
  else DropReservedFile(output);
}

}  // namespace scanner
