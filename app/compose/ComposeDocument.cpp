#include "app/compose/ComposeDocument.h"

namespace scanner {
namespace {

struct Written {
  bool complete = false;             // the document is whole and in place
  bool writerFailed = false;         // the writer could not go on
  std::vector<std::wstring> pages;   // files that went in, in order
};

// One pass over `files`. `next` is asked after each file whether to go on.
Written WritePages(Sdk& sdk, const std::wstring& output, const std::vector<std::wstring>& files, int32_t quality,
                   const std::function<bool(int32_t index)>& next) {
  Written written;
  Handle writer = nullptr;
  for (size_t index = 0; index < files.size(); ++index) {
    TqImage image = nullptr;
    if (sdk.LoadImage(files[index], &image) == TQ_OK && image) {
      TqResult result;
      if (!writer) {
        // A writer that cannot be made leaves no document; the next picture
        // tries again.
        result = sdk.CreateImageWriter(output, image, quality, &writer);
        if (result != TQ_OK) writer = nullptr;
      } else {
        result = sdk.SaveImageToImageWriter(writer, image, quality);
        // A refused picture leaves the document as it was; anything else
        // means the document can no longer be completed.
        if (result != TQ_OK && result != TQ_E_BAD_ARGUMENT) written.writerFailed = true;
      }
      if (result == TQ_OK) written.pages.push_back(files[index]);
      sdk.DestroyImage(image);
    }
    if (!next(static_cast<int32_t>(index)) || written.writerFailed) break;
  }
  if (writer) {
    if (sdk.DestroyImageWriter(writer) == TQ_OK) written.complete = true;
    else written.writerFailed = true;
  }
  return written;
}

}  // namespace

int ComposeDocument(Sdk& sdk, const ComposeJob& job, const std::atomic<bool>& cancel,
                    const std::function<void(int32_t index)>& fileDone) {
  const Written first = WritePages(sdk, job.output, job.files, job.quality, [&](int32_t index) {
    fileDone(index);
    return !cancel.load();
  });
  if (first.complete) return 1;
  if (!first.writerFailed || first.pages.empty()) return 0;
  // What the user had already gets a second chance in a fresh document; the
  // pages are known to decode, and a cancel has nothing left to shorten.
  const Written again = WritePages(sdk, job.output, first.pages, job.quality, [](int32_t) { return true; });
  return again.complete ? 1 : 0;
}

}  // namespace scanner
