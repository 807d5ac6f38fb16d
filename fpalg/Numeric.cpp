#include "Numeric.h"

#include <cmath>
#include <cstring>

namespace zv {
namespace {

// sin(k degrees), k = 0..90, rounded to six decimals.
constexpr float kSineTable[91] = {
    0.000000f, 0.017452f, 0.034899f, 0.052336f, 0.069756f, 0.087156f,
    0.104528f, 0.121869f, 0.139173f, 0.156434f, 0.173648f, 0.190809f,
    0.207912f, 0.224951f, 0.241922f, 0.258819f, 0.275637f, 0.292372f,
    0.309017f, 0.325568f, 0.342020f, 0.358368f, 0.374607f, 0.390731f,
    0.406737f, 0.422618f, 0.438371f, 0.453990f, 0.469472f, 0.484810f,
    0.500000f, 0.515038f, 0.529919f, 0.544639f, 0.559193f, 0.573576f,
    0.587785f, 0.601815f, 0.615661f, 0.629320f, 0.642788f, 0.656059f,
    0.669131f, 0.681998f, 0.694658f, 0.707107f, 0.719340f, 0.731354f,
    0.743145f, 0.754710f, 0.766044f, 0.777146f, 0.788011f, 0.798636f,
    0.809017f, 0.819152f, 0.829038f, 0.838671f, 0.848048f, 0.857167f,
    0.866025f, 0.874620f, 0.882948f, 0.891007f, 0.898794f, 0.906308f,
    0.913545f, 0.920505f, 0.927184f, 0.933580f, 0.939693f, 0.945519f,
    0.951057f, 0.956305f, 0.961262f, 0.965926f, 0.970296f, 0.974370f,
    0.978148f, 0.981627f, 0.984808f, 0.987688f, 0.990268f, 0.992546f,
    0.994522f, 0.996195f, 0.997564f, 0.998630f, 0.999391f, 0.999848f,
    1.000000f,
};

// tan(k degrees), k = 0..89, six decimals. Several steep entries sit one or
// more millionths below the rounded value; they are kept as they are because
// stored features were computed with them.
constexpr float kTangentTable[90] = {
    0.000000f, 0.017455f, 0.034921f, 0.052408f, 0.069927f, 0.087489f,
    0.105104f, 0.122785f, 0.140541f, 0.158384f, 0.176327f, 0.194380f,
    0.212557f, 0.230868f, 0.249328f, 0.267949f, 0.286745f, 0.305731f,
    0.324920f, 0.344328f, 0.363970f, 0.383864f, 0.404026f, 0.424475f,
    0.445229f, 0.466308f, 0.487733f, 0.509525f, 0.531709f, 0.554309f,
    0.577350f, 0.600861f, 0.624869f, 0.649408f, 0.674509f, 0.700208f,
    0.726543f, 0.753554f, 0.781286f, 0.809784f, 0.839100f, 0.869287f,
    0.900404f, 0.932515f, 0.965689f, 1.000000f, 1.035530f, 1.072369f,
    1.110612f, 1.150368f, 1.191754f, 1.234897f, 1.279942f, 1.327045f,
    1.376382f, 1.428148f, 1.482561f, 1.539865f, 1.600334f, 1.664279f,
    1.732051f, 1.804048f, 1.880726f, 1.962610f, 2.050304f, 2.144507f,
    2.246037f, 2.355852f, 2.475087f, 2.605089f, 2.747477f, 2.904211f,
    3.077683f, 3.270852f, 3.487414f, 3.732051f, 4.010781f, 4.331476f,
    4.704630f, 5.144554f, 5.671281f, 6.313751f, 7.115369f, 8.144346f,
    9.514363f, 11.430051f, 14.300664f, 19.081133f, 28.636244f, 57.289917f,
};

}  // namespace

int32_t IntSqrt(int32_t n) {
  if (n <= 0) return 0;
  // The floor of the root, exactly: stored distances were computed with a
  // bisection that gives the floor for every positive 32-bit n; the
  // correctly rounded double root plus the two corrections gives the same
  // at a fraction of the cost.
  int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
  while (r * r > n) --r;
  while ((r + 1) * (r + 1) <= n) ++r;
  return static_cast<int32_t>(r);
}

float SinDeg(int16_t degrees) {
  int32_t a = degrees;
  if (a >= 360) a -= 360 * (a / 360);
  if (a < 0) a += 360 * ((359 - a) / 360);
  if (a <= 90) return kSineTable[a];
  if (a <= 180) return kSineTable[180 - a];
  if (a <= 270) return -kSineTable[a - 180];
  return -kSineTable[360 - a];
}

float CosDeg(int16_t degrees) { return SinDeg(static_cast<int16_t>(90 - degrees)); }

float TanDeg(int16_t degrees) {
  int32_t a = degrees;
  if (a >= 360) {
    a -= 360;
  } else if (a < 0) {
    a += 360;
    if (a < 0) return 0.0f;
  }
  if (a < 0 || a > 360) return 0.0f;
  if (a == 90) return 100.0f;
  if (a == 270) return -100.0f;
  if (a < 90) return kTangentTable[a];
  if (a <= 180) return -kTangentTable[180 - a];
  if (a <= 270) return kTangentTable[a - 180];
  return -kTangentTable[360 - a];
}

int16_t AtanDeg(float x) {
  const int32_t sign = x >= 0.0f ? 1 : -1;
  const float m = AbsFloat(x);
  if (m == 0.0f) return 0;
  if (m > kTangentTable[89]) return static_cast<int16_t>(90 * sign);
  int32_t lo = 0;
  int32_t hi = 89;
  while (lo < hi) {
    const int32_t mid = (lo + hi) / 2;
    if (m > kTangentTable[mid]) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  if (lo == 0) return 0;
  if (lo == 89) return static_cast<int16_t>(89 * sign);
  const float below = AbsFloat(kTangentTable[lo - 1] - m);
  const float here = AbsFloat(kTangentTable[lo] - m);
  const float above = AbsFloat(kTangentTable[lo + 1] - m);
  int32_t best;
  if (!(below > here) && !(below > above)) {
    best = lo - 1;
  } else if (!(here > below) && !(here > above)) {
    best = lo;
  } else {
    best = lo + 1;
  }
  return static_cast<int16_t>(best * sign);
}

namespace {

// AtanDeg(|dy| / |dx|) for the steps between two points of a print, which the
// matchers ask for millions of times a search. The quotient of the magnitudes
// is the magnitude of the signed quotient (IEEE division is symmetric in
// sign), and AtanDeg is odd, so the table plus a sign gives exactly what the
// division and the search give.
constexpr int kAngleTableSpan = 180;

struct SlopeAngleTable {
  uint8_t degrees[kAngleTableSpan][kAngleTableSpan] = {};  // [|dy|][|dx|], |dx| >= 1
  SlopeAngleTable() {
    for (int dy = 0; dy < kAngleTableSpan; ++dy) {
      for (int dx = 1; dx < kAngleTableSpan; ++dx) {
        degrees[dy][dx] = static_cast<uint8_t>(AtanDeg(static_cast<float>(dy) / static_cast<float>(dx)));
      }
    }
  }
};

int32_t SlopeAngle(int32_t dx, int32_t dy) {
  const int32_t ax = dx < 0 ? -dx : dx;
  const int32_t ay = dy < 0 ? -dy : dy;
  if (ax < kAngleTableSpan && ay < kAngleTableSpan) {
    static const SlopeAngleTable table;
    const int32_t m = table.degrees[ay][ax];
    return (dx < 0) != (dy < 0) ? -m : m;
  }
  return AtanDeg(static_cast<float>(dy) / static_cast<float>(dx));
}

}  // namespace

int16_t VectorAngle(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (x2 == x1) return y2 < y1 ? 270 : 90;
  const int32_t e = SlopeAngle(x2 - x1, y2 - y1);
  if (x2 < x1) return static_cast<int16_t>(e + 180);
  if (y2 < y1) return static_cast<int16_t>(e + 360);
  return static_cast<int16_t>(e);
}

int16_t AngleMean(int16_t a, int16_t b) {
  const int32_t d = a > b ? a - b : b - a;
  int32_t m = d <= 180 ? (a + b) / 2 : (a + b + 360) / 2;
  if (m >= 360) m -= 360;
  return static_cast<int16_t>(m);
}

void FillBytes(void* dst, uint8_t value, int32_t n) {
  if (n > 0) std::memset(dst, value, static_cast<size_t>(n));
}

void CopyBytes(void* dst, const void* src, int32_t n) {
  if (n > 0) std::memmove(dst, src, static_cast<size_t>(n));
}

}  // namespace zv
