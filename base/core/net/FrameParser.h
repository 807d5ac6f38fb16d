#pragma once
// Reassembles framed messages from a byte stream: two magic bytes 0x5A, a
// big-endian 32-bit payload length of 1 to 4 MiB, then the payload. Messages
// follow each other with nothing in between. The parser knows no sockets;
// the receive loop feeds it whatever each read returned.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace tq {

inline constexpr uint8_t kFrameMagic = 0x5A;
inline constexpr size_t kFrameHeaderSize = 6;
inline constexpr uint32_t kMaxFramePayload = 4u << 20;

// The 6 header bytes of a message of `length` payload bytes.
void WriteFrameHeader(uint32_t length, uint8_t header[kFrameHeaderSize]);

class FrameParser {
 public:
  enum class Result {
    kNeedMore,   // every byte given was taken; the message is not complete
    kMessage,    // a whole message is ready in Message()
    kBadMagic,   // a byte other than 0x5A where a magic byte belongs
    kBadLength,  // a length of 0 or above 4 MiB
    kNoMemory,   // the payload buffer could not be had
  };

  // Takes bytes from the front of `bytes` (shortening it) until a message is
  // complete, the framing breaks, or the bytes run out. Bytes after a
  // message stay in `bytes` for the next call. After an error the stream
  // cannot be resynchronised: the connection must be dropped.
  Result Feed(std::span<const uint8_t>& bytes);

  // While a payload is being collected: the part still missing, for a
  // caller that reads straight into it (then reports with Filled). Empty
  // while a header is being read.
  std::span<uint8_t> Room();
  Result Filled(size_t count);

  // The last complete message; valid until the next Feed or Filled.
  std::span<const uint8_t> Message() const { return {payload_.get(), length_}; }

 private:
  Result StartPayload();
  void EndMessage();

  uint8_t header_[kFrameHeaderSize] = {};
  size_t headerCount_ = 0;
  bool collecting_ = false;
  bool complete_ = false;
  std::unique_ptr<uint8_t[]> payload_;
  size_t capacity_ = 0;
  size_t length_ = 0;
  size_t filled_ = 0;
};

}  // namespace tq
