#pragma once
// Entry points of the THFace engines (detection, face property, face
// quality, feature and liveness libraries), as the THFace face managers call
// them and as the engines (the test fake) define them. Pictures are 24-bit
// B, G, R, rows top-down without padding.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// A detected face: values 0..3 the box (left, top, right, bottom), 4..14
// and 16 further engine values; the rest is the engine's.
typedef struct ThFacePosition {
  int32_t values[145];  // 580 bytes
} ThFacePosition;

// Detection.
typedef int32_t (*THFI_CreateFn)(int32_t channels, const int32_t* parameters);  // 1: started
// The number of faces (at most `capacity` positions written).
typedef int32_t (*THFI_DetectFaceFn)(int32_t channel, const unsigned char* pixels, int32_t bitsPerPixel,
                                     int32_t width, int32_t height, ThFacePosition* positions, int32_t capacity,
                                     int32_t sampleSize);
typedef void (*THFI_ReleaseFn)(void);

// Face property: 1 when the attributes were written (mask and occlusion:
// 0 none, else present).
typedef int32_t (*THFP_CreateFn)(int32_t channels);
typedef int32_t (*THFP_Execute_V3Fn)(int32_t channel, const unsigned char* pixels, int32_t width, int32_t height,
                                     const ThFacePosition* position, int32_t* mask, int32_t* occlusion);
typedef void (*THFP_ReleaseFn)(void);

// Face quality: brightness in the range set by THFQ_SetParam (1 good), and
// a blur score 0..100 with a glasses flag (1 when written).
typedef int32_t (*THFQ_CreateFn)(int32_t channels);
typedef int32_t (*THFQ_SetParamFn)(const int32_t* parameters);
typedef int32_t (*THFQ_Check_BrightnessFn)(int32_t channel, const unsigned char* pixels, int32_t width,
                                           int32_t height, const ThFacePosition* position);
typedef int32_t (*THFQ_Check_BlurGlassesFn)(int32_t channel, const unsigned char* pixels, int32_t width,
                                            int32_t height, const ThFacePosition* position, int32_t* blur,
                                            int32_t* glasses);
typedef void (*THFQ_ReleaseFn)(void);

// Features: EF_Size bytes each; EF_Extract gives 1 when written.
typedef int32_t (*EF_InitFn)(int32_t channels);
typedef int32_t (*EF_SizeFn)(void);
typedef int32_t (*EF_ExtractFn)(int32_t channel, const unsigned char* pixels, int32_t width, int32_t height,
                                int32_t bytesPerPixel, const ThFacePosition* position, unsigned char* feature);
typedef float (*EF_CompareFn)(const unsigned char* feature1, const unsigned char* feature2);
typedef void (*EF_ReleaseFn)(void);

// Liveness: a score in [0, 1] for one face of one picture; 1 when written.
typedef int32_t (*THFL_CreateFn)(int32_t channels);
typedef int32_t (*THFL_DetectFn)(const unsigned char* pixels, int32_t width, int32_t height,
                                 const ThFacePosition* position, float* score);
typedef void (*THFL_ReleaseFn)(void);

#ifdef __cplusplus
}
#endif
