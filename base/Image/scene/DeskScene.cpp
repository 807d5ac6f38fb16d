/*
 * Renders synthetic desk scenes into an 8-bit OpenCV matrix or a new image record: a blotchy desk,
 * rotated paper sheets with an optional frame and word-block text, a light falloff and noise.
 * RenderScene draws the desk first, then each sheet in list order so later sheets cover earlier
 * ones, then multiplies by the light gain and adds noise. Desk, sheets, text and light depend only
 * on the parameters and their seed, so frames of one scene differ only in their noise, which also
 * takes the frame number. RenderSceneImage wraps RenderScene and flips its top-down rows into the
 * record's bottom-up memory.
 */
#include "Image/scene/DeskScene.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "core/image/ImageView.h"

namespace tq::scene {
namespace {

// fillConvexPoly takes vertices shifted by this many bits: a corner at x = 10.53 becomes
// round(168.48) = 168, drawn at 10.5.
constexpr int kSubpixelBits = 4;  // polygon vertices at 1/16 pixel
constexpr double kSubpixelScale = 1 << kSubpixelBits;

// Turns (dx, dy) by angleDeg about the sheet's centre; with y growing downward, angle 90 sends
// (10, 0) to (centreX, centreY + 10), below the centre.
ScenePoint Place(const SheetPose& pose, double dx, double dy) {
  const double a = pose.angleDeg * CV_PI / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  return {pose.centreX + c * dx - s * dy, pose.centreY + s * dx + c * dy};
}

// A rectangle given in the sheet's own frame (origin at the sheet's centre),
// filled where it lands in the picture.
void FillSheetRect(cv::Mat& canvas, const SheetPose& pose, double left, double top, double right, double bottom,
                   const cv::Scalar& colour) {
  const ScenePoint corners[4] = {Place(pose, left, top), Place(pose, right, top), Place(pose, right, bottom),
                                 Place(pose, left, bottom)};
  cv::Point fixed[4];
  for (int i = 0; i < 4; ++i)
    fixed[i] = cv::Point(cvRound(corners[i].x * kSubpixelScale), cvRound(corners[i].y * kSubpixelScale));
  cv::fillConvexPoly(canvas, fixed, 4, colour, cv::LINE_AA, kSubpixelBits);
}

// Warmth lowers blue and raises red by the same amount; a single-channel canvas ignores it.
cv::Scalar Grey(int channels, double level, double warmth = 0) {
  if (channels == 1) return cv::Scalar(level);
  return cv::Scalar(level - warmth, level, level + warmth);  // B, G, R
}

// Text-like content: lines of dark word blocks inside a margin. The words
// depend only on the sheet's size, its index and the seed, so a sheet keeps
// its text while it moves.
void DrawText(cv::Mat& canvas, const Sheet& sheet, uint64_t textSeed) {
  // Each draw consumes the generator in the same order, so equal sizes and seeds give equal words.
  cv::RNG rng(textSeed);
  const double halfW = sheet.width / 2, halfH = sheet.height / 2;
  double margin = std::max(0.09 * std::min(sheet.width, sheet.height), 6.0);
  // A frame line starts at frameInset and is 3 wide, so the extra 8 keeps words clear of it.
  if (sheet.frame) margin = std::max(margin, sheet.frameInset + 8);
  // A 560-high sheet gives lineStep 20 and words 9 high; tiny sheets keep at least 7.
  const double lineStep = std::max(sheet.height / 28.0, 7.0);
  const double wordHeight = lineStep * 0.45;
  const double left = -halfW + margin, right = halfW - margin;
  if (right - left < 8) return;
  for (double y = -halfH + margin; y + wordHeight < halfH - margin; y += lineStep) {
    double x = left;
    while (true) {
      const double length = sheet.width * rng.uniform(0.03, 0.14);
      // A word that would cross the right margin ends the line rather than being cut.
      if (x + length > right) break;
      const double ink = rng.uniform(30.0, 90.0);
      FillSheetRect(canvas, sheet.pose, x, y, x + length, y + wordHeight, Grey(canvas.channels(), ink));
      x += length + sheet.width * rng.uniform(0.015, 0.03);
    }
  }
}

void DrawSheet(cv::Mat& canvas, const Sheet& sheet, uint64_t textSeed) {
  const double halfW = sheet.width / 2, halfH = sheet.height / 2;
  // The paper goes down first; frame and text are drawn over it.
  FillSheetRect(canvas, sheet.pose, -halfW, -halfH, halfW, halfH, Grey(canvas.channels(), sheet.paper, 2));
  if (sheet.frame) {
    const double in = sheet.frameInset, line = 3;
    const cv::Scalar ink = Grey(canvas.channels(), 40);
    // Four 3-wide bars: top, bottom, left, right, each inset by frameInset.
    FillSheetRect(canvas, sheet.pose, -halfW + in, -halfH + in, halfW - in, -halfH + in + line, ink);
    FillSheetRect(canvas, sheet.pose, -halfW + in, halfH - in - line, halfW - in, halfH - in, ink);
    FillSheetRect(canvas, sheet.pose, -halfW + in, -halfH + in, -halfW + in + line, halfH - in, ink);
    FillSheetRect(canvas, sheet.pose, halfW - in - line, -halfH + in, halfW - in, halfH - in, ink);
  }
  if (sheet.text) DrawText(canvas, sheet, textSeed);
}

// The desk: a flat level with slow blotches, a little warmer than grey.
void DrawDesk(cv::Mat& canvas, const SceneParams& params) {
  cv::RNG rng(params.seed);
  // A 6 x 8 grid of random levels, stretched bicubically over the canvas, gives the slow blotches;
  // convertTo saturates the result to 0..255.
  cv::Mat coarse(6, 8, CV_32F);
  rng.fill(coarse, cv::RNG::UNIFORM, -params.deskTexture, params.deskTexture);
  cv::Mat blotches;
  cv::resize(coarse, blotches, canvas.size(), 0, 0, cv::INTER_CUBIC);
  blotches += static_cast<double>(params.deskLevel);
  cv::Mat grey;
  blotches.convertTo(grey, CV_8U);
  if (canvas.channels() == 1) {
    grey.copyTo(canvas);
  } else {
    // Saturating Mat arithmetic: blue 4 below the grey, red 6 above.
    cv::Mat planes[3] = {grey - 4, grey, grey + 6};
    cv::merge(planes, 3, canvas);
  }
}

// Light that falls off with the square of the distance from a spot picked by
// the seed; 255 stands for full light.
cv::Mat LightGain(const SceneParams& params, int channels) {
  // A generator seeded apart from the desk's, so the light spot does not follow the desk pattern.
  cv::RNG rng(params.seed ^ 0x9e3779b9u);
  const double spotX = rng.uniform(0.0, 1.0) * params.width, spotY = rng.uniform(0.0, 1.0) * params.height;
  const double reach2 = double(params.width) * params.width + double(params.height) * params.height;
  cv::Mat gain(params.height, params.width, CV_8U);
  for (int y = 0; y < params.height; ++y) {
    uint8_t* row = gain.ptr<uint8_t>(y);
    const double dy2 = (y - spotY) * (y - spotY);
    for (int x = 0; x < params.width; ++x) {
      const double d2 = ((x - spotX) * (x - spotX) + dy2) / reach2;
      // d2 is the squared distance over the squared diagonal; with falloff 0.5 and a pixel half a
      // diagonal away, d2 = 0.25 and the gain is 255 x 0.875 = 223.
      row[x] = cv::saturate_cast<uint8_t>(255.0 * (1.0 - params.lightFalloff * d2));
    }
  }
  if (channels == 1) return gain;
  cv::Mat planes[3] = {gain, gain, gain}, merged;
  cv::merge(planes, 3, merged);
  return merged;
}

}  // namespace

// Corners in the order top-left, top-right, bottom-right, bottom-left of the sheet's own frame,
// the order FillSheetRect fills.
SheetCorners CornersOf(const Sheet& sheet) {
  const double halfW = sheet.width / 2, halfH = sheet.height / 2;
  return {Place(sheet.pose, -halfW, -halfH), Place(sheet.pose, halfW, -halfH), Place(sheet.pose, halfW, halfH),
          Place(sheet.pose, -halfW, halfH)};
}

void RenderScene(const SceneParams& params, uint64_t frameNumber, cv::Mat& out) {
  const int channels = params.type == TQ_IMAGE_GRAY ? 1 : 3;
  out.create(params.height, params.width, CV_MAKETYPE(CV_8U, channels));
  DrawDesk(out, params);
  for (size_t i = 0; i < params.sheets.size(); ++i)
    DrawSheet(out, params.sheets[i], (uint64_t{params.seed} << 16) + i + 1);
  // The 1/255 scale makes a gain of 255 leave a pixel unchanged.
  if (params.lightFalloff > 0) cv::multiply(out, LightGain(params, channels), out, 1.0 / 255.0);
  if (params.noiseSigma > 0) {
    // The frame number enters only here, so the noise alone changes from frame to frame.
    cv::RNG rng(uint64_t{params.seed} * 0x100000001b3ull + frameNumber + 1);
    cv::Mat noise(out.size(), CV_MAKETYPE(CV_16S, channels));
    rng.fill(noise, cv::RNG::NORMAL, 0.0, params.noiseSigma);
    // Signed noise added with 8-bit output saturates at 0 and 255.
    cv::add(out, noise, out, cv::noArray(), CV_8U);
  }
}

TqResult RenderSceneImage(const SceneParams& params, uint64_t frameNumber, TqImageRec** out) {
  if (params.type != TQ_IMAGE_COLOR && params.type != TQ_IMAGE_GRAY) return TQ_E_BAD_ARGUMENT;
  TqImageRec* image = nullptr;
  if (TqResult r = CreateImageRecord(params.width, params.height, params.type, params.dpi, params.dpi, &image)) return r;
  cv::Mat picture;
  RenderScene(params, frameNumber, picture);
  // RenderScene draws rows top-down, and the flip writes them straight into the record's pixels.
  cv::flip(picture, MemoryMat(*image), 0);  // rows bottom-up in memory
  *out = image;
  return TQ_OK;
}

}  // namespace tq::scene
