#pragma once
// Entry points of the face engine (face4/IdFaceSdk), as the face manager
// calls them and as the engine (the test fake) defines them. Pictures are
// 24-bit B, G, R, rows top-down, 3 x width bytes per row without padding.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// What detection writes and the feature and liveness calls take back:
// values 0..3 are the face box (left, top, right, bottom) in pixels of the
// picture; the others are the engine's.
typedef struct FaceEngineRecord {
  int32_t values[16];
} FaceEngineRecord;

typedef int32_t (*IdFaceSdkInitFn)(void);  // 0: started
typedef int32_t (*IdFaceSdkFeatureSizeFn)(void);
// The number of faces; the record describes the face when it is 1.
typedef int32_t (*IdFaceSdkDetectFaceFn)(const unsigned char* pixels, int32_t width, int32_t height,
                                         FaceEngineRecord* record);
// 0: the feature (IdFaceSdkFeatureSize bytes) was written.
typedef int32_t (*IdFaceSdkFeatureGetFn)(const unsigned char* pixels, int32_t width, int32_t height,
                                         const FaceEngineRecord* record, unsigned char* feature);
// 1: live. The second picture and record may be null.
typedef int32_t (*IdFaceSdkLiveFaceDetectFn)(int32_t width, int32_t height, const unsigned char* pixels1,
                                             const FaceEngineRecord* record1, const unsigned char* pixels2,
                                             const FaceEngineRecord* record2);
// A score 0..100 in the lowest byte; below 0 on failure.
typedef int32_t (*IdFaceSdkFeatureCompareFn)(const unsigned char* feature1, const unsigned char* feature2);
typedef int32_t (*IdFaceSdkUninitFn)(void);

#ifdef __cplusplus
}
#endif
