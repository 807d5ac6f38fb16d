/*
 * Works out where two pictures go on a shared canvas, then draws them there. LayOutCombination
 * does only arithmetic on the four sizes. CombineImageFiles loads the first two pictures that
 * load, asks LayOutCombination for the layout and fills a canvas of that size with white. It then
 * resizes each picture into its place through the canvas's region of interest and resets that
 * region before handing the canvas back. Every way out without a canvas records its reason in the
 * caller's CombineFailure.
 */
#include "app/thumbs/ImageCombine.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace scanner {
namespace {

struct Size {
  int64_t width;
  int64_t height;
};

// The largest side the SDK makes an image with.
constexpr int64_t kMaxSide = std::numeric_limits<int32_t>::max();

// Called only after both canvas sides were checked against kMaxSide, and every coordinate lies
// between 0 and a side, so the narrowing casts keep their values.
ImageROI Place(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
          static_cast<int32_t>(bottom)};
}

}  // namespace

std::optional<CombineLayout> LayOutCombination(const CombineOptions& options, int32_t firstWidth,
                                               int32_t firstHeight, int32_t secondWidth, int32_t secondHeight) {
  if (firstWidth <= 0 || firstHeight <= 0 || secondWidth <= 0 || secondHeight <= 0) return std::nullopt;
  const Size a0{firstWidth, firstHeight}, b0{secondWidth, secondHeight};
  const int64_t gap = std::max(0, options.gap);
  // Products in 64 bits: two large pictures overflow 32.
  Size a = a0, b = b0;
  int64_t width = 0, height = 0;
  // Side by side, the taller picture sets the height. With stretch, the other picture keeps its
  // aspect ratio at that height, truncated: 400x300 beside 200x600 becomes 800x600, and with a gap
  // of 10 the canvas is 1010x600. Equal heights take the else branch and leave both pictures as
  // they are.
  if (options.style == kSideBySide) {
    if (a0.height < b0.height) {
      height = b0.height;
      if (options.stretch) a = {b0.height * a0.width / a0.height, height};
    } else {
      height = a0.height;
      if (options.stretch) b = {a0.height * b0.width / b0.height, height};
    }
    width = a.width + gap + b.width;
  } else if (options.style == kOneAboveTheOther) {
    // The same as side by side, with width and height swapped: the wider picture sets the canvas
    // width.
    if (a0.width < b0.width) {
      width = b0.width;
      if (options.stretch) a = {width, a0.height * b0.width / a0.width};
    } else {
      width = a0.width;
      if (options.stretch) b = {width, b0.height * a0.width / b0.width};
    }
    height = a.height + gap + b.height;
  } else {
    return std::nullopt;
  }
  // None of these sums can wrap in 64 bits, so this check sees the true size.
  if (width > kMaxSide || height > kMaxSide) return std::nullopt;

  CombineLayout layout;
  layout.width = static_cast<int32_t>(width);
  layout.height = static_cast<int32_t>(height);
  if (options.style == kSideBySide) {
    // The shorter picture is centred. Because height - a.height and height + a.height have the
    // same parity, the region is exactly a.height tall: on a height of 600, a picture 301 tall
    // runs from 149 to 450.
    layout.first = Place(0, (height - a.height) / 2, a.width, (height + a.height) / 2);
    layout.second = Place(a.width + gap, (height - b.height) / 2, width, (height + b.height) / 2);
  } else {
    layout.first = Place((width - a.width) / 2, 0, (width + a.width) / 2, a.height);
    layout.second = Place((width - b.width) / 2, a.height + gap, (width + b.width) / 2, height);
  }
  return layout;
}

OwnedImage CombineImageFiles(const std::vector<std::wstring>& paths, const CombineOptions& options,
                             CombineFailure* failure) {
  CombineFailure ignored;
  CombineFailure& why = failure ? *failure : ignored;
  // Cleared first, so a reused CombineFailure reports only this call.
  why = {};
  OwnedImage pictures[2];
  size_t loaded = 0;
  for (const std::wstring& path : paths) {
    if (loaded == 2) break;
    // A file that does not load leaves its slot to the next one.
    if (OwnedImage picture = LoadOwnedImage(path, 1)) pictures[loaded++] = std::move(picture);
    else why.notLoaded.push_back(path);
  }
  if (loaded < 2) {
    if (why.notLoaded.empty()) why.result = TQ_E_BAD_ARGUMENT;  // fewer than two files given
    return nullptr;
  }

  int32_t size[2][2] = {};
  for (int i = 0; i < 2; ++i) {
    TqGetImageWidth(pictures[i].get(), &size[i][0]);
    TqGetImageHeight(pictures[i].get(), &size[i][1]);
  }
  const std::optional<CombineLayout> layout = LayOutCombination(options, size[0][0], size[0][1], size[1][0], size[1][1]);
  if (!layout) {
    // With a known style the refused layout is reported as too large; with an unknown style it is
    // reported as a bad argument.
    why.tooLarge = options.style == kSideBySide || options.style == kOneAboveTheOther;
    if (!why.tooLarge) why.result = TQ_E_BAD_ARGUMENT;
    return nullptr;
  }

  TqImage made = nullptr;
  if (const TqResult created = TqCreateImage(layout->width, layout->height, 1, &made); created != TQ_OK) {
    why.result = created;
    return nullptr;
  }
  OwnedImage canvas(made);
  unsigned char* bits = nullptr;
  int32_t stride = 0;
  if (TqGetImageBits(made, &bits) != TQ_OK || TqGetImageWidthStep(made, &stride) != TQ_OK || !bits) {
    why.result = TQ_E_FAILED;
    return nullptr;
  }
  // Every row, padding included, is set to 0xFF; this is the white left around centred pictures
  // and in the gap.
  std::memset(bits, 0xFF, static_cast<size_t>(stride) * static_cast<size_t>(layout->height));

  for (int i = 0; i < 2; ++i) {
    const ImageROI& place = i == 0 ? layout->first : layout->second;
    if (TqSetImageROI(made, &place) != TQ_OK) {
      why.result = TQ_E_FAILED;
      return nullptr;
    }
    // The region of interest set just above confines the resize to this picture's place; on
    // failure the half-drawn canvas goes with its holder.
    if (const TqResult resized = TqResizeImage(pictures[i].get(), made); resized != TQ_OK) {
      why.result = resized;
      return nullptr;
    }
  }
  // Reset so that the caller sees and saves the whole canvas rather than the last place.
  TqResetImageROI(made);
  return canvas;
}

}  // namespace scanner
