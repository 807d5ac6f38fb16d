#pragma once
// Ink of the sign screen: each stroke point the sign-screen program reports
// is joined to the previous one by a run of short round-capped lines whose
// width steps one pixel at a time, so a change of pressure shows as a taper.
//
// Every value comes from the outside program and is held to sane bounds
// before it is drawn: the signing area to kMaxSignAreaSide pixels a side,
// widths to 1..kMaxStrokeWidth, coordinates to the area (a point that is not
// a number is dropped).
#include <cstdint>
#include <vector>

struct TqAlphaImageRec;

namespace tq {

constexpr int32_t kMaxSignAreaSide = 4096;
constexpr int32_t kMaxStrokeWidth = 20;
// Every byte of a fresh signature image: opaque white.
constexpr uint8_t SignImageBackground = 0xFF;

struct SignStrokePoint {
  float x = 0;
  float y = 0;
  int32_t width = 0;
};

// One "signelement" event's values.
struct StrokeEvent {
  int32_t firstPoint = 0;
  int32_t width = 0;  // of the signing area
  int32_t height = 0;
  int32_t pressure = 0;
  int32_t pressureMax = 0;
  int32_t penWidth = 0;
  double x = 0;
  double y = 0;
};

// The signature and the stroke points of one manager.
struct SignCanvas {
  TqAlphaImageRec* image = nullptr;  // owned
  SignStrokePoint previous;
  SignStrokePoint current;

  SignCanvas() = default;
  ~SignCanvas();
  SignCanvas(const SignCanvas&) = delete;
  SignCanvas& operator=(const SignCanvas&) = delete;

  void FreeImage();
  // Fills an existing image with the background again.
  void Clear();
};

// The line width of a point: from 1 at pressure 1 to the base width (from
// "pen_width": 0 gives 6, 20 and more give 20) at full pressure.
int32_t StrokeWidth(int32_t pressure, int32_t pressureMax, int32_t penWidth);

// Applies one point: (re)makes the image at the area's size, then, when the
// pressure is within 0..pressureMax, draws from the previous point to it.
void ApplyStrokePoint(SignCanvas& canvas, const StrokeEvent& event);

// The run from p0 (width w0) to p1 (width w1): |w0 - w1| + 1 points evenly
// spaced, the width changing by one from each to the next; just the two
// ends when the widths or the points are equal.
void InterpolateStroke(const SignStrokePoint& p0, const SignStrokePoint& p1, std::vector<SignStrokePoint>* run);

// The point at `distance` from (x0, y0) toward (x1, y1); false when the two
// coincide.
bool PointAlongSegment(float x0, float y0, float x1, float y1, float distance, float* x, float* y);

// Draws the run between the two points onto the image.
void DrawStrokeSegment(TqAlphaImageRec& image, const SignStrokePoint& from, const SignStrokePoint& to);

}  // namespace tq
