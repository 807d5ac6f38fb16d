#include "app/compose/ComposeDocument.h"

#include <algorithm>
#include <cerrno>

namespace scanner {
namespace {

struct Written {
  bool complete = false;             // the document is whole and in place
  bool writerFailed = false;         // the writer could not go on
  std::vector<std::wstring> pages;   // files that went in, in order
  TqResult result = TQ_OK;           // the writer's first failure and its reason
  int error = 0;
  std::vector<ComposeReport::LeftOut> leftOut;  // files that did not go in, while the writer went on
};

void NoteFailure(Written& written, TqResult result, int error) {
  if (written.result != TQ_OK) return;
  written.result = result;
  written.error = error;
}

// One pass over `files`. `next` is asked after each file whether to go on.
Written WritePages(Sdk& sdk, const std::wstring& output, const std::vector<std::wstring>& files, int32_t quality,
                   const std::function<bool(int32_t index)>& next) {
  Written written;
  Handle writer = nullptr;
  for (size_t index = 0; index < files.size(); ++index) {
    TqImage image = nullptr;
    if (sdk.LoadImage(files[index], &image) == TQ_OK && image) {
      TqResult result;
      errno = 0;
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
      const int error = errno;
      if (result == TQ_OK) {
        written.pages.push_back(files[index]);
      } else {
        written.leftOut.push_back({files[index], result, error});
        if (result != TQ_E_BAD_ARGUMENT) NoteFailure(written, result, error);
      }
      sdk.DestroyImage(image);
    } else {
      written.leftOut.push_back({files[index], TQ_E_NOT_DECODABLE, 0});
    }
    if (!next(static_cast<int32_t>(index)) || written.writerFailed) break;
  }
  if (writer) {
    errno = 0;
    const TqResult finished = sdk.DestroyImageWriter(writer);
    if (finished == TQ_OK) {
      written.complete = true;
    } else {
      written.writerFailed = true;
      NoteFailure(written, finished, errno);
    }
  }
  return written;
}

}  // namespace

int ComposeDocument(Sdk& sdk, const ComposeJob& job, const std::atomic<bool>& cancel,
                    const std::function<void(int32_t index)>& fileDone, ComposeReport* report) {
  ComposeReport ignored;
  ComposeReport& said = report ? *report : ignored;
  said = {};
  const Written first = WritePages(sdk, job.output, job.files, job.quality, [&](int32_t index) {
    fileDone(index);
    return !cancel.load();
  });
  said.leftOut = first.leftOut;
  said.result = first.result;
  said.error = first.error;
  if (first.complete) return 1;
  if (!first.writerFailed || first.pages.empty()) return 0;
  // What the user had already gets a second chance in a fresh document; the
  // pages are known to decode, and a cancel has nothing left to shorten.
  const Written again = WritePages(sdk, job.output, first.pages, job.quality, [](int32_t) { return true; });
  if (!again.complete) return 0;
  // The document holds the pages from before the failure: the files the
  // failure kept out are left out for its reason.
  said.leftOut.clear();
  for (size_t index = 0; index < job.files.size(); ++index) {
    const std::wstring& file = job.files[index];
    const auto earlier = std::find_if(first.leftOut.begin(), first.leftOut.end(),
                                      [&](const ComposeReport::LeftOut& out) { return out.file == file; });
    if (earlier != first.leftOut.end() && earlier->result != first.result) said.leftOut.push_back(*earlier);
    else if (std::find(first.pages.begin(), first.pages.end(), file) == first.pages.end())
      said.leftOut.push_back({file, first.result, first.error});
  }
  return 1;
}

}  // namespace scanner
