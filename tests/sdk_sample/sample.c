/* A C program using the SDK with no Qt of its own: start the SDK, get an
 * application object, make an image, measure text, log a line, show the
 * image in a viewer inside a window of its own, let events run for a
 * moment, and shut everything down again. */
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "TqBase.h"

static int failures = 0;

static void Check(const char* what, TqResult result) {
  if (result == TQ_OK) {
    printf("%-20s ok\n", what);
  } else {
    printf("%-20s failed with %d\n", what, (int)result);
    ++failures;
  }
}

int main(void) {
  TqSdkCfgInfo flags = 0;
  TqImage image = NULL;
  TqFont font = NULL;
  TqFontInfo fontInfo;
  int32_t width = 0, height = 0, x = 0, y = 0, boxWidth = 0, boxHeight = 0;
  wchar_t guid[64];
  TqWnd window = NULL;
  TqViewer viewer = NULL;
  TqRect place = {0, 0, 640, 480};

  /* The SDK's console log writes straight to the descriptor; keep the order. */
  setvbuf(stdout, NULL, _IOLBF, 0);
  Check("TqInitSdk", TqInitSdk());
  Check("TqGetSdkCfgInfo", TqGetSdkCfgInfo(&flags));
  if (!(flags & 1u)) {
    printf("the SDK did not start\n");
    return 1;
  }
  Check("TqCreateApplication", TqCreateApplication());

  Check("TqCreateImage", TqCreateImage(640, 480, TQ_IMAGE_COLOR, &image));
  Check("TqGetImageWidth", TqGetImageWidth(image, &width));
  Check("TqGetImageHeight", TqGetImageHeight(image, &height));
  printf("image: %d x %d\n", (int)width, (int)height);

  memset(&fontInfo, 0, sizeof fontInfo);
  fontInfo.height = -20;
  fontInfo.escapement = 900;
  wcscpy(fontInfo.faceName, L"DejaVu Sans");
  Check("TqCreateFont", TqCreateFont(&fontInfo, &font));
  Check("TqGetStrLocation", TqGetStrLocation(10, 10, L"Sample text", font, &x, &y, &boxWidth, &boxHeight));
  printf("turned text: origin (%d, %d), box %d x %d\n", (int)x, (int)y, (int)boxWidth, (int)boxHeight);

  Check("TqGetGuidStr", TqGetGuidStr(guid, NULL));
  Check("TqWriteSdkMsg", TqWriteSdkMsg(L"Description", L"sample image %dx%d, id %ls", (int)width, (int)height, guid));
  Check("TqCreateTopLevelWindow", TqCreateTopLevelWindow(L"sample", 640, 480, &window));
  Check("TqCreateViewer", TqCreateViewer(window, NULL, NULL, &viewer));
  Check("TqSetViewerPosition", TqSetViewerPosition(viewer, &place));
  Check("TqEnableViewerColorTransform", TqEnableViewerColorTransform(viewer, TQ_VIEWER_COLOR_GRAY));
  Check("TqWriteImageToViewer", TqWriteImageToViewer(viewer, image));
  Check("TqProcessEvents", TqProcessEvents(100));
  Check("TqGetImageOfViewer", TqGetImageOfViewer(viewer, &width, &height, NULL));
  printf("viewer shows: %d x %d\n", (int)width, (int)height);
  Check("TqDestroyViewer", TqDestroyViewer(viewer));
  Check("TqDestroyTopLevelWindow", TqDestroyTopLevelWindow(window));

  Check("TqDestroyFont", TqDestroyFont(font));
  Check("TqDestroyImage", TqDestroyImage(image));
  Check("TqDestroyApplication", TqDestroyApplication());
  Check("TqDeinitSdk", TqDeinitSdk());
  TqGetSdkCfgInfo(&flags);
  if (flags & 1u) {
    printf("the SDK did not shut down\n");
    ++failures;
  }
  printf(failures ? "sample failed\n" : "sample finished\n");
  return failures ? 1 : 0;
}
