#pragma once
// Shared shape of the image and alpha image exports: every getter reads one
// field, every setter writes one, each after the common checks.
#include <cstring>
#include <new>

#include "core/ExportGate.h"
#include "core/image/ImageRecord.h"

namespace tq {

template <typename Record, typename Field, typename Out>
TqResult ReadField(const Record* record, Out* out, Field Record::*field) {
  if (TqResult r = Gate().Handle(record).Out(out)) return r;
  *out = record->*field;
  return TQ_OK;
}

template <typename Record, typename Field>
TqResult WriteField(Record* record, Field value, Field Record::*field) {
  if (TqResult r = Gate().Handle(record)) return r;
  record->*field = value;
  return TQ_OK;
}

template <typename Record>
TqResult HandOverSection(Record* record, TqBitmap* out, bool detach) {
  if (TqResult r = Gate().Handle(record).Out(out)) return r;
  *out = record->dib;
  if (detach) record->dib = nullptr;
  return TQ_OK;
}

// Wraps caller pixels (rows in memory order, bottom row first) without copying.
template <typename Record>
TqResult WrapPixels(void* bits, int32_t width, int32_t height, int32_t stride, int32_t bytesPerPixel,
                    Record** out) {
  if (TqResult r = Gate().Out(out).In(bits).Arg(width > 0 && height > 0)) return r;
  return Guarded([&]() -> TqResult {
    const int64_t rowBytes = int64_t{width} * bytesPerPixel;
    // The stride is compared as unsigned, so a negative one is too short.
    if (static_cast<uint32_t>(stride) < rowBytes || stride <= 0) return TQ_E_BAD_ARGUMENT;
    // The whole block must be addressable with 32-bit offsets.
    if (stride > INT32_MAX / height) return TQ_E_NO_MEMORY;
    auto* record = new (std::nothrow) Record{};
    if (!record) return TQ_E_NO_MEMORY;
    record->dib = nullptr;
    record->bits = static_cast<uint8_t*>(bits);
    record->width = width;
    record->height = height;
    record->widthStep = stride;
    record->xDpi = record->yDpi = kDefaultDpi;
    record->roi = WholeRoi(width, height);
    *out = record;
    return TQ_OK;
  });
}

// Copies caller pixels into a new record made by `make`; row order 1 takes
// the caller's first row as the top of the picture, 2 as the bottom.
template <typename Record, typename Make>
TqResult CopyPixels(const void* data, int32_t width, int32_t height, int32_t stride, int32_t bytesPerPixel,
                    int32_t rowOrder, Make make, Record** out) {
  if (TqResult r = Gate().Out(out).In(data).Arg(width > 0 && height > 0)) return r;
  return Guarded([&]() -> TqResult {
    const int64_t rowBytes = int64_t{width} * bytesPerPixel;
    // A negative stride would walk before the caller's buffer: refused, like
    // one shorter than a row.
    if (stride <= 0 || stride < rowBytes || (rowOrder != TQ_ROWS_TOP_DOWN && rowOrder != TQ_ROWS_BOTTOM_UP))
      return TQ_E_BAD_ARGUMENT;
    Record* record = nullptr;
    if (TqResult r = make(&record)) return r;
    const auto* source = static_cast<const uint8_t*>(data);
    for (int32_t i = 0; i < height; ++i) {
      const int32_t sourceRow = rowOrder == TQ_ROWS_BOTTOM_UP ? i : height - 1 - i;
      std::memcpy(record->bits + int64_t{i} * record->widthStep, source + int64_t{sourceRow} * stride, rowBytes);
    }
    *out = record;
    return TQ_OK;
  });
}

template <typename Record>
TqResult CloneExport(const Record* source, Record** out, bool roiOnly) {
  if (TqResult r = Gate().In(source).Out(out)) return r;
  return Guarded([&] { return roiOnly ? CloneImageRoi(*source, out) : CloneImageRecord(*source, out); });
}

template <typename Record>
TqResult SetRoiExport(Record* record, const ImageROI* roi) {
  if (TqResult r = Gate().Handle(record).In(roi)) return r;
  return Guarded([&] { return ApplyImageROI(roi, record); });
}

template <typename Record>
TqResult ResetRoiExport(Record* record) {
  if (TqResult r = Gate().Handle(record)) return r;
  record->roi = WholeRoi(record->width, record->height);
  return TQ_OK;
}

template <typename Record>
TqResult DestroyExport(Record* record) {
  if (TqResult r = Gate().Handle(record)) return r;
  return Guarded([&] {
    DeleteImageRecord(record);
    return TQ_OK;
  });
}

}  // namespace tq
