/*
 * Feeds fuzz bytes to the signing code three ways: as fixed-size device reports into a datagram
 * assembler, as JSON text read both as a peripheral answer and as a sign-screen event, and as a
 * run of stroke points decoded and drawn onto one canvas. Each entry folds its checks into one
 * flag that stays false once any check fails. Bytes is the reader for the stroke entry: it hands
 * out fixed-size values and pads with zeros past the end, so an input of any length decodes.
 */
#include "SigningFuzzEntry.h"

#include <algorithm>
#include <cstring>

#include "core/image/ImageRecord.h"
#include "identity/hid/DatagramFrames.h"
#include "identity/peripheral/PeripheralAnswer.h"
#include "identity/signscreen/SignScreenJson.h"
#include "identity/signscreen/SignStroke.h"

namespace signfuzz {
namespace {

// Reads values off the input, zeros once it is used up.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Done() const { return at_ >= size_; }
  template <typename T>
  T Take() {
    T value{};
    // Copies only what remains and zero-fills the rest, but always advances by the full size, so
    // at_ may pass size_ and Done() then stays true. With size 3 and at_ 2, Take<int32_t> copies 1
    // byte and moves at_ to 6; the next Take copies nothing.
    const size_t n = std::min(sizeof value, size_ - std::min(at_, size_));
    if (n) std::memcpy(&value, data_ + at_, n);
    at_ += sizeof value;
    return value;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

bool FeedDatagramReports(const uint8_t* data, size_t size) {
  tq::DatagramAssembler assembler;
  bool ok = true;
  // Steps one report size at a time; the last report is zero-padded when the input does not fill
  // it.
  for (size_t at = 0; at < size; at += tq::kHidReportBytes) {
    tq::HidReport report{};
    std::memcpy(report.data(), data + at, std::min(report.size(), size - at));
    // Every other report gets a CRC that matches its length field.
    const size_t length = size_t(report[5]) << 8 | report[6];
    if ((report[0] & 1) && length >= 12 && length <= 1024) {
      report[7] = report[8] = 0;
      const uint16_t crc = tq::ComputeDatagramCrc(&report[1], length);
      report[7] = static_cast<uint8_t>(crc >> 8);
      report[8] = static_cast<uint8_t>(crc);
    }
    // Runs once for each datagram joined from the reports; a joined datagram must be non-null,
    // non-empty and no larger than kMaxDatagramBytes.
    assembler.Feed(report, [&](const uint8_t* joined, size_t joinedSize) {
      ok = ok && joined && joinedSize > 0 && joinedSize <= tq::kMaxDatagramBytes;
    });
  }
  return ok;
}

bool ReadPeerJson(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const tq::PeripheralAnswer answer = tq::ReadPeripheralAnswer(text, size);
  const tq::SignScreenEvent event = tq::ReadSignScreenEvent(text, size);
  tq::SignCanvas canvas;
  tq::ApplyStrokePoint(canvas, event.stroke);
  // Fails when a well-formed answer names no request, or when a stroke made an image wider or
  // taller than kMaxSignAreaSide.
  return (answer.request != tq::PeripheralRequest::kNone || !answer.wellFormed) &&
         (!canvas.image || (canvas.image->width <= tq::kMaxSignAreaSide && canvas.image->height <= tq::kMaxSignAreaSide));
}

bool DrawStrokes(const uint8_t* data, size_t size) {
  Bytes bytes(data, size);
  tq::SignCanvas canvas;
  bool ok = true;
  while (!bytes.Done()) {
    const uint8_t shape = bytes.Take<uint8_t>();
    tq::StrokeEvent event;
    event.firstPoint = shape & 1;
    // Mostly small areas, so runs stay fast; now and then any size at all.
    event.width = (shape & 2) ? bytes.Take<int32_t>() : 1 + bytes.Take<uint8_t>();
    event.height = (shape & 4) ? bytes.Take<int32_t>() : 1 + bytes.Take<uint8_t>();
    // When both sides were read as full int32 values, the height is capped at 64; negative heights
    // pass through unchanged.
    if (shape & 2 && shape & 4) event.height = std::min(event.height, 64);
    // Bits 3 to 7 each pick a wide or a narrow encoding: the narrow pen width is signed, and x and
    // y are either doubles (which can carry NaN or infinity) or int16 values.
    event.pressure = (shape & 8) ? bytes.Take<int32_t>() : bytes.Take<uint8_t>();
    event.pressureMax = (shape & 16) ? bytes.Take<int32_t>() : bytes.Take<uint8_t>();
    event.penWidth = (shape & 32) ? bytes.Take<int32_t>() : bytes.Take<int8_t>();
    event.x = (shape & 64) ? bytes.Take<double>() : bytes.Take<int16_t>();
    event.y = (shape & 128) ? bytes.Take<double>() : bytes.Take<int16_t>();
    tq::ApplyStrokePoint(canvas, event);
    // After every point, the current pen width must stay within [0, kMaxStrokeWidth].
    ok = ok && canvas.current.width >= 0 && canvas.current.width <= tq::kMaxStrokeWidth;
  }
  return ok;
}

}  // namespace signfuzz
