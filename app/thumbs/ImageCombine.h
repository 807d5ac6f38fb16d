#pragma once
// Two pictures combined into one: side by side or one above the other, on
// white, with a gap between them, the smaller one stretched to the larger
// one's height (or width) when asked, else centred beside it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/thumbs/OwnedImage.h"

namespace scanner {

enum CombineStyle : int32_t { kSideBySide = 0, kOneAboveTheOther = 1 };

struct CombineOptions {
  int32_t style = kSideBySide;
  bool stretch = false;
  int32_t gap = 0;
};

struct CombineLayout {
  int32_t width = 0;  // the canvas
  int32_t height = 0;
  ImageROI first{};   // where each picture is drawn (right and bottom outside)
  ImageROI second{};
};

// The canvas and the two places for pictures of the given sizes; none for an
// unknown style or a canvas too large to make.
std::optional<CombineLayout> LayOutCombination(const CombineOptions& options, int32_t firstWidth,
                                               int32_t firstHeight, int32_t secondWidth, int32_t secondHeight);

// Why no combined picture was made.
struct CombineFailure {
  std::vector<std::wstring> notLoaded;  // files read that gave no picture, in order
  bool tooLarge = false;                // the canvas would pass the largest image the SDK makes
  TqResult result = TQ_OK;              // else the SDK's code where making the picture failed
};

// The first two of `paths` that load as colour pictures, combined into a new
// 24-bit image (resolution 96 DPI); null when fewer than two load, the style
// is unknown or the canvas cannot be made, with `failure`, when asked, saying
// why. Files past the second loaded one are not read.
OwnedImage CombineImageFiles(const std::vector<std::wstring>& paths, const CombineOptions& options,
                             CombineFailure* failure = nullptr);

}  // namespace scanner
