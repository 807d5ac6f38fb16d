#pragma once
// Whole-degree trigonometry and integer helpers shared by extraction and
// matching. Their exact rounding decides thresholds all over the algorithm
// (orientation codes, minutia directions, distances), so every function here
// is deterministic to the last bit: float tables, single precision, no
// contraction (the library is built with -ffp-contract=off).
#include <cstdint>

namespace zv {

// Floor square root; 0 for n <= 0. Exact for every 32-bit n.
int32_t IntSqrt(int32_t n);

// Sine, cosine and tangent of whole degrees from the six-decimal tables.
// TanDeg answers +-100 in place of infinity at 90 and 270 and 0 for angles
// that one correction by 360 cannot bring into 0..360.
float SinDeg(int16_t degrees);
float CosDeg(int16_t degrees);
float TanDeg(int16_t degrees);

// Whole degrees -90..90 whose table tangent lies nearest to x.
int16_t AtanDeg(float x);

// Direction from (x1, y1) to (x2, y2) in image axes (y down), 0..359.
int16_t VectorAngle(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// Mean of two directions 0..359 taken the short way round, 0..359.
int16_t AngleMean(int16_t a, int16_t b);

inline int16_t AbsInt16(int16_t v) { return static_cast<int16_t>(v < 0 ? -v : v); }
inline float AbsFloat(float v) { return v < 0.0f ? -v : v; }

// Byte fill and copy that do nothing for n <= 0.
void FillBytes(void* dst, uint8_t value, int32_t n);
void CopyBytes(void* dst, const void* src, int32_t n);

// Truncation toward zero of a float, the one conversion used everywhere.
inline int32_t TruncToInt(float v) { return static_cast<int32_t>(v); }

}  // namespace zv
