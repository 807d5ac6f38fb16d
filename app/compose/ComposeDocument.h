#pragma once
// The composition work, apart from any window: picture files, in order,
// become the pages of one PDF or multi-page TIFF document. It runs on the
// composition window's worker thread and touches nothing but the SDK and
// the job it was given.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/sdk/Sdk.h"

namespace scanner {

struct ComposeJob {
  std::wstring output;              // ".pdf" gives PDF pages, ".tif"/".tiff" a TIFF
  std::vector<std::wstring> files;  // pages in this order
  int32_t quality = 0;              // JPEG quality of PDF pages, 0..100
};

// What became of a composition beyond its result: the files left out of
// the document and why, and why no document was written.
struct ComposeReport {
  struct LeftOut {
    std::wstring file;
    TqResult result;  // TQ_E_NOT_DECODABLE: it gave no picture; else the writer's code
    int error;        // the system's reason (errno) with the writer's code, 0 when unknown
  };
  std::vector<LeftOut> leftOut;  // in list order; the files a cancel ended the list before are not here
  // Where the writer failed (the first time): its code and the system's
  // reason; TQ_OK when it never failed.
  TqResult result = TQ_OK;
  int error = 0;
};

// Writes the files that decode as pages of `job.output` and gives 1 when a
// complete document is there, 0 when there is none; `report`, when given,
// says what was left out and why.
//  - A file that does not decode is skipped; so is a picture the writer
//    refuses while the document stays usable.
//  - `fileDone` is called with the index of each file once it was handled;
//    `cancel`, read after each file, ends the list there: the pages written
//    so far make the document.
//  - When the writer can no longer complete the document (a page or the
//    document could not be written), no further file is taken and the pages
//    that had gone in are written once more into a fresh document; when that
//    fails too there is no document. The SDK's writer only ever replaces the
//    output file with a complete document, so no broken one is left behind.
int ComposeDocument(Sdk& sdk, const ComposeJob& job, const std::atomic<bool>& cancel,
                    const std::function<void(int32_t index)>& fileDone, ComposeReport* report = nullptr);

}  // namespace scanner
