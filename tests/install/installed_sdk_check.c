/* Built against an installed SDK only (its header and library through
 * pkg-config or its CMake package): reads the barcodes of a picture and
 * creates the OCR and fingerprint managers, which needs the engines and the
 * matcher found where the installed SDK looks for them. Prints each barcode
 * text on a line of its own; exits non-zero on any failure. */
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#include "TqBase.h"

static int failures = 0;

static void Check(const char* what, TqResult result) {
  if (result != TQ_OK) {
    fprintf(stderr, "%s failed with %d\n", what, (int)result);
    ++failures;
  }
}

int main(int argc, char** argv) {
  wchar_t path[4096];
  TqBarcodeMgr barcodes = NULL;
  TqBarcodeInfo info = NULL;
  TqImage image = NULL;
  TqOcrMgr textOcr = NULL, documentOcr = NULL;
  TqFpMgr matcher = NULL;
  int32_t count = 0, i;

  if (argc != 2 || mbstowcs(path, argv[1], sizeof path / sizeof path[0]) == (size_t)-1) {
    fprintf(stderr, "usage: %s <picture with barcodes>\n", argv[0]);
    return 2;
  }
  setlocale(LC_ALL, "C.UTF-8");
  Check("TqInitSdk", TqInitSdk());
  Check("TqCreateBarcodeMgr", TqCreateBarcodeMgr(NULL, &barcodes));
  Check("TqLoadImage", TqLoadImage(path, TQ_IMAGE_AUTO, &image));
  if (barcodes && image) {
    Check("TqCreateBarcodeInfo", TqCreateBarcodeInfo(barcodes, image, &info));
    if (info) Check("TqGetBarcodeCount", TqGetBarcodeCount(info, &count));
    for (i = 0; i < count; ++i) {
      const wchar_t* text = NULL;
      Check("TqGetBarcodeText", TqGetBarcodeText(info, (uint32_t)i, &text));
      if (text) printf("%ls\n", text);
    }
  }
  Check("TqCreateOcrMgr text", TqCreateOcrMgr(TQ_CLSID_OCR_MGR_TEXT, &textOcr));
  Check("TqCreateOcrMgr document", TqCreateOcrMgr(TQ_CLSID_OCR_MGR_DOCUMENT, &documentOcr));
  Check("TqCreateFpMgr", TqCreateFpMgr(TQ_CLSID_FP_MGR_OWN, &matcher));

  if (info) TqDestroyBarcodeInfo(info);
  if (image) TqDestroyImage(image);
  if (barcodes) TqDestroyBarcodeMgr(barcodes);
  if (textOcr) TqDestroyOcrMgr(textOcr);
  if (documentOcr) TqDestroyOcrMgr(documentOcr);
  if (matcher) TqDestroyFpMgr(matcher);
  TqDeinitSdk();
  return failures ? 1 : 0;
}
