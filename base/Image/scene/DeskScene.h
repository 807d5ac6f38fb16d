#pragma once
// Synthetic pictures of sheets lying on a desk, as a document camera sees
// them: a darker, slightly textured desk, one or more bright sheets with
// text-like lines, turned by any angle, under uneven light and with sensor
// noise. The corners of every sheet are known exactly, so detection can be
// checked against them, and the same parameters and seed always give the
// same picture. The virtual document camera draws its frames with it.
#include <array>
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "core/image/ImageRecord.h"

namespace tq::scene {

// A point in picture coordinates: x to the right, y downwards, in pixels;
// (i, j) is the centre of pixel column i, row j.
struct ScenePoint {
  double x = 0;
  double y = 0;
};

// Where a sheet lies: its centre and its turn in degrees. A positive angle
// turns the sheet clockwise on the screen (its top edge descends to the
// right), which is the sign the skew measure reports.
struct SheetPose {
  double centreX = 0;
  double centreY = 0;
  double angleDeg = 0;
};

struct Sheet {
  double width = 0;   // along the sheet's own top edge, pixels
  double height = 0;
  SheetPose pose;
  uint8_t paper = 232;     // brightness of the paper under even light
  bool text = true;        // lines of dark word blocks inside a margin
  bool frame = false;      // a dark rectangle drawn at `frameInset` inside the edges
  double frameInset = 20;
};

// Corners of a sheet in picture coordinates, in the sheet's own order:
// top-left, top-right, bottom-right, bottom-left (as if it were upright).
using SheetCorners = std::array<ScenePoint, 4>;

struct SceneParams {
  int32_t width = 1280;
  int32_t height = 960;
  int32_t type = TQ_IMAGE_COLOR;  // TQ_IMAGE_COLOR or TQ_IMAGE_GRAY
  uint32_t seed = 1;
  uint8_t deskLevel = 64;         // mean desk brightness under even light
  double deskTexture = 6;         // amplitude of the desk's slow blotches
  double lightFalloff = 0.18;     // share of brightness lost at the darkest corner
  double noiseSigma = 2.5;        // sensor noise, grey levels
  int32_t dpi = 96;
  std::vector<Sheet> sheets;
};

SheetCorners CornersOf(const Sheet& sheet);

// Draws a picture of the scene, top row first, into `out` (reallocated when
// its size or type does not match: CV_8UC3 B, G, R for colour, CV_8UC1 for
// grey). `frameNumber` varies only the sensor noise, so consecutive frames of
// a still scene differ the way a camera's do.
void RenderScene(const SceneParams& params, uint64_t frameNumber, cv::Mat& out);

// The same picture as a new image record (rows bottom-up, resolution from
// params.dpi). 3: size not positive, type not 1 or 2; 7: no memory.
TqResult RenderSceneImage(const SceneParams& params, uint64_t frameNumber, TqImageRec** out);

}  // namespace tq::scene
