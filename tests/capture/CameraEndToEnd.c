/* The virtual document camera through the public header, as a C program
 * with no Qt of its own would use it: list it, open a stream at a chosen
 * size and rate, count the frames, take a still from the camera's button,
 * close and clean up. Run with TQ_VIRTUAL_DEVICES=1. */
#include <stdatomic.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <wchar.h>

#include "TqBase.h"

enum { kWidth = 1280, kHeight = 960, kRate = 15, kFrames = 30 };

static atomic_int frames;
static atomic_int wrongSize;
static atomic_int stills;
static TqCamera opened;

static int failures = 0;

static void Expect(const char* what, int ok) {
  if (!ok) {
    printf("FAILED: %s\n", what);
    ++failures;
  }
}

static double Now(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

static void OnFrame(TqCamera camera, TqImage image, void* user) {
  int32_t width = 0, height = 0;
  TqGetImageWidth(image, &width);
  TqGetImageHeight(image, &height);
  if (camera != opened || user != (void*)&frames || width != kWidth || height != kHeight)
    atomic_fetch_add(&wrongSize, 1);
  atomic_fetch_add(&frames, 1);
}

static void OnStill(TqCamera camera, TqImage image, void* user) {
  int32_t width = 0;
  TqGetImageWidth(image, &width);
  if (camera == opened && user == (void*)&stills && width == kWidth) atomic_fetch_add(&stills, 1);
}

/* Runs the SDK's event loop until the count reaches `target` or time runs out. */
static int WaitFor(atomic_int* count, int target, double seconds) {
  const double end = Now() + seconds;
  while (atomic_load(count) < target && Now() < end) TqProcessEvents(20);
  return atomic_load(count) >= target;
}

int main(void) {
  TqDeviceMgr manager = NULL;
  TqCamera camera = NULL;
  CameraFormat format = {TQ_CAMERA_SUBTYPE_MJPG, kRate, kWidth, kHeight};
  CameraFormat current;
  wchar_t name[TQ_DEVICE_TEXT_MAX];
  int32_t count = 0, first = 0;
  double started, elapsed, rate;

  setvbuf(stdout, NULL, _IOLBF, 0);
  Expect("TqInitSdk", TqInitSdk() == TQ_OK);
  /* Without an event loop to follow devices on, no manager is made. */
  Expect("no manager without an application",
         TqCreateDeviceMgr(NULL, NULL, &manager) == TQ_E_DEVICE && manager == NULL);
  Expect("TqCreateApplication", TqCreateApplication() == TQ_OK);
  Expect("TqCreateDeviceMgr", TqCreateDeviceMgr(NULL, NULL, &manager) == TQ_OK);
  Expect("one camera listed", TqGetDeviceCount(manager, TQ_DEVICE_VIDEO, &count) == TQ_OK && count == 1);
  Expect("TqCreateCamera", TqCreateCamera(manager, 0, &camera) == TQ_OK);
  opened = camera;
  Expect("camera name", TqGetCameraName(camera, name, NULL) == TQ_OK);
  printf("camera: %ls\n", name);
  Expect("TqSetCameraFormat", TqSetCameraFormat(camera, &format) == TQ_OK);
  Expect("TqGetCameraFormat", TqGetCameraFormat(camera, &current) == TQ_OK && current.width == kWidth &&
                                  current.height == kHeight && current.frameRate == kRate);

  Expect("TqOpenCameraStreamEx",
         TqOpenCameraStreamEx(camera, OnFrame, (void*)&frames, OnStill, (void*)&stills) == TQ_OK);
  first = atomic_load(&frames);
  started = Now();
  Expect("30 frames", WaitFor(&frames, first + kFrames, 20.0));
  elapsed = Now() - started;
  rate = (atomic_load(&frames) - first) / elapsed;
  printf("frames: %d in %.2f s, %.1f per second\n", atomic_load(&frames) - first, elapsed, rate);
  /* Paced by the device: not faster than chosen. How much slower depends on
     the machine's load (3 a second under ThreadSanitizer with five tests
     at once on two cores); a camera that stopped is told by the 30 frames
     within 20 s. */
  Expect("not faster than the chosen rate", rate < kRate * 1.5);
  Expect("frames of the chosen size for this camera", atomic_load(&wrongSize) == 0);
  /* The virtual camera presses its button once the page has lain still. */
  Expect("a still", WaitFor(&stills, 1, 20.0));

  Expect("TqCloseCameraStream", TqCloseCameraStream(camera) == TQ_OK);
  Expect("TqDestroyCamera", TqDestroyCamera(camera) == TQ_OK);
  Expect("TqDestroyDeviceMgr", TqDestroyDeviceMgr(manager) == TQ_OK);
  Expect("TqDestroyApplication", TqDestroyApplication() == TQ_OK);
  Expect("TqDeinitSdk", TqDeinitSdk() == TQ_OK);
  printf(failures ? "end to end: %d failures\n" : "end to end: ok\n", failures);
  return failures ? 1 : 0;
}
