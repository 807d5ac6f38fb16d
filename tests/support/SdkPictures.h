#pragma once
// SDK images made by the tests, row by row.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "TqBase.h"

namespace tqtest {

// An SDK image of `type` whose rows are handed in order to
// fillRow(row, y, rowBytes), rowBytes being the whole row with its padding.
// The caller destroys it.
template <typename FillRow>
TqImage FilledImage(int32_t width, int32_t height, int32_t type, const FillRow& fillRow) {
  TqImage image = nullptr;
  EXPECT_EQ(TqCreateImage(width, height, type, &image), TQ_OK);
  unsigned char* bits = nullptr;
  int32_t stride = 0;
  TqGetImageBits(image, &bits);
  TqGetImageWidthStep(image, &stride);
  if (!bits) return image;
  for (int32_t y = 0; y < height; ++y) fillRow(bits + static_cast<ptrdiff_t>(y) * stride, y, stride);
  return image;
}

}  // namespace tqtest
