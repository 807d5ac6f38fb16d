// Helper process of the recognition tests: loads, uses and unloads a
// manager many times over, to run beside another copy of itself.
//   tq_recognition_child barcode <rounds>
// Exit 0 when every round decoded the fake's barcode.
#include <cstdlib>
#include <cstring>
#include <string>

#include "FakeControl.h"
#include "TqBase.h"

namespace {

int BarcodeRounds(int rounds) {
  FakeSetText("barcode.results", "2 0 0 1 1 child");
  TqImage image = nullptr;
  if (TqCreateImage(32, 32, TQ_IMAGE_GRAY, &image) != TQ_OK) return 3;
  int failures = 0;
  for (int i = 0; i < rounds; ++i) {
    TqBarcodeMgr mgr = nullptr;
    if (TqCreateBarcodeMgr(nullptr, &mgr) != TQ_OK) {
      ++failures;
      continue;
    }
    TqBarcodeInfo info = nullptr;
    const wchar_t* text = nullptr;
    if (TqCreateBarcodeInfo(mgr, image, &info) != TQ_OK || TqGetBarcodeText(info, 0, &text) != TQ_OK ||
        std::wcscmp(text, L"child") != 0)
      ++failures;
    if (info) TqDestroyBarcodeInfo(info);
    TqDestroyBarcodeMgr(mgr);
  }
  TqDestroyImage(image);
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  if (TqInitSdk() != TQ_OK) return 2;
  int result = 2;
  if (std::strcmp(argv[1], "barcode") == 0) result = BarcodeRounds(std::atoi(argv[2]));
  TqDeinitSdk();
  return result;
}
