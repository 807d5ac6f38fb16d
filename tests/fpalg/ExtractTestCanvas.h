#pragma once
// A work image on the heap, sized like the extraction's scratch area, for
// driving single stages.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Canvas.h"

namespace fptest {

struct TestWork {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(zv::kScratchSize, 0);
  std::array<uint8_t, zv::kMaxBlocks> blocks{};
  std::array<uint8_t, 7> histogram{};
  zv::WorkImage work;

  TestWork() {
    work.pixels = pixels.data();
    work.blockMap = blocks.data();
    work.periodHistogram = histogram.data();
  }
  zv::ImageView image() { return work.image(); }
  zv::BlockMap map() { return work.blocks(); }
  uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * zv::kCanvasWidth + x]; }
  uint8_t& block(int col, int row) { return blocks[static_cast<size_t>(row) * zv::kBlockCols + col]; }

  void fill(uint8_t v) { std::fill(pixels.begin(), pixels.begin() + zv::kCanvasPixels, v); }
  void fillBlocks(uint8_t v) { std::fill(blocks.begin(), blocks.begin() + zv::kBlockCols * zv::kBlockRows, v); }
  // Sets the inner blocks (one ring in from the grid's edge) to v.
  void fillInnerBlocks(uint8_t v) {
    for (int row = 1; row < zv::kBlockRows - 1; ++row) {
      for (int col = 1; col < zv::kBlockCols - 1; ++col) block(col, row) = v;
    }
  }
  // Horizontal stripes (dark rows every other pair) over a block rectangle,
  // on the canvas as the sensor gives it (ridges dark, background white).
  void stripeBlocks(int col0, int row0, int cols, int rows) {
    for (int y = row0 * zv::kBlockSize; y < (row0 + rows) * zv::kBlockSize; ++y) {
      for (int x = col0 * zv::kBlockSize; x < (col0 + cols) * zv::kBlockSize; ++x) at(x, y) = (y / 2) % 2 ? 0 : 255;
    }
  }
  // A one-pixel line of ridge (1) from (x0, y0) to (x1, y1).
  void line(int x0, int y0, int x1, int y1) {
    const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= n; ++i) at(x0 + (x1 - x0) * i / std::max(n, 1), y0 + (y1 - y0) * i / std::max(n, 1)) = 1;
  }
  int countBlocks(uint8_t v) {
    int n = 0;
    for (int i = 0; i < zv::kBlockCols * zv::kBlockRows; ++i) n += blocks[static_cast<size_t>(i)] == v;
    return n;
  }
};

}  // namespace fptest
