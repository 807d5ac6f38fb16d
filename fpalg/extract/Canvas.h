#pragma once
// Geometry shared by every extraction stage: the 500-dpi work canvas, its
// grid of 8 x 8 blocks, and the per-extraction work record.
#include <cstddef>
#include <cstdint>

namespace zv {

constexpr int kCanvasWidth = 216;
constexpr int kCanvasHeight = 288;
constexpr int kCanvasPixels = kCanvasWidth * kCanvasHeight;  // 62,208
constexpr int kCanvasResolution = 500;
constexpr int kBlockSize = 8;
constexpr int kBlockCols = kCanvasWidth / kBlockSize;   // 27
constexpr int kBlockRows = kCanvasHeight / kBlockSize;  // 36
// Stage arrays are sized for the largest grid the segmentation accepts.
constexpr int kMaxBlockCols = 35;
constexpr int kMaxBlockRows = 45;
constexpr int kMaxBlocks = kMaxBlockCols * kMaxBlockRows;
// Filters leave this many pixels untouched along every edge.
constexpr int kCanvasMargin = 8;

constexpr size_t kScratchSize = 102400;
constexpr size_t kScratchZeroedPrefix = 65536;

struct Point {
  int16_t x = 0;
  int16_t y = 0;
  friend bool operator==(Point a, Point b) { return a.x == b.x && a.y == b.y; }
};

// Stands for "no pixel" wherever a walk takes an optional previous pixel.
constexpr Point kNoPoint{-1, -1};

inline int SquaredDistance(Point a, Point b) {
  const int dx = a.x - b.x;
  const int dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// One byte per pixel, row-major, no padding.
struct ImageView {
  uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;

  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  uint8_t& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  uint8_t* row(int y) const { return pixels + static_cast<size_t>(y) * width; }
  // Outside the image reads as 0, so walks near the edge stop instead of
  // reading past it.
  uint8_t get(int x, int y) const { return contains(x, y) ? at(x, y) : 0; }
};

// One byte per 8 x 8 block, row-major with stride cols: 0 is background,
// otherwise 1 (foreground after segmentation) or an orientation code 1..8.
struct BlockMap {
  uint8_t* codes = nullptr;
  int cols = 0;
  int rows = 0;

  bool contains(int col, int row) const { return col >= 0 && row >= 0 && col < cols && row < rows; }
  uint8_t& at(int col, int row) const { return codes[static_cast<size_t>(row) * cols + col]; }
  uint8_t get(int col, int row) const { return contains(col, row) ? at(col, row) : 0; }
  uint8_t ofPixel(int x, int y) const { return at(x / kBlockSize, y / kBlockSize); }
};

// Everything one extraction carries between its stages.
struct WorkImage {
  uint8_t* pixels = nullptr;
  int16_t width = kCanvasWidth;
  int16_t height = kCanvasHeight;
  int16_t resolution = kCanvasResolution;
  uint8_t* blockMap = nullptr;  // room for kMaxBlocks
  int16_t foregroundPercent = 0;
  int16_t foregroundCentreX = 0;  // pixels
  int16_t foregroundCentreY = 0;
  uint8_t* periodHistogram = nullptr;  // 7 bytes

  ImageView image() const { return {pixels, width, height}; }
  BlockMap blocks() const { return {blockMap, width / kBlockSize, height / kBlockSize}; }
};

}  // namespace zv
