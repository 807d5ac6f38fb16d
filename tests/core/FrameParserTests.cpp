// The framed-message parser on exact byte splits, and mutated streams
// through the fuzzing entry.
#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/net/FrameParser.h"
#include "fuzz/FrameFuzzEntry.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Result = tq::FrameParser::Result;

Bytes Frame(uint32_t length, uint8_t fill = 'p') {
  Bytes frame(tq::kFrameHeaderSize);
  tq::WriteFrameHeader(length, frame.data());
  frame.insert(frame.end(), length, fill);
  return frame;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct Outcome {
  std::vector<size_t> lengths;
  Result end = Result::kNeedMore;
};

// Feeds the stream in pieces of `piece` bytes, as separate reads.
Outcome Parse(const Bytes& stream, size_t piece) {
  tq::FrameParser parser;
  Outcome outcome;
  for (size_t at = 0; at < stream.size(); at += piece) {
    std::span<const uint8_t> bytes(stream.data() + at, std::min(piece, stream.size() - at));
    while (!bytes.empty()) {
      const Result r = parser.Feed(bytes);
      if (r == Result::kMessage) {
        outcome.lengths.push_back(parser.Message().size());
      } else if (r != Result::kNeedMore) {
        outcome.end = r;
        return outcome;
      }
    }
  }
  return outcome;
}

TEST(FrameParser, HeaderIsMagicThenBigEndianLength) {
  uint8_t header[tq::kFrameHeaderSize];
  tq::WriteFrameHeader(0x01020304, header);
  EXPECT_EQ(Bytes(header, header + 6), (Bytes{0x5A, 0x5A, 1, 2, 3, 4}));
}

TEST(FrameParser, FramingTable) {
  struct Case {
    const char* name;
    Bytes stream;
    std::vector<size_t> lengths;
    Result end;
  };
  const Case cases[] = {
      {"one byte payload", Frame(1), {1}, Result::kNeedMore},
      {"two frames back to back", Join({Frame(3), Frame(5)}), {3, 5}, Result::kNeedMore},
      {"largest payload", Frame(tq::kMaxFramePayload), {tq::kMaxFramePayload}, Result::kNeedMore},
      {"length 0", Join({Frame(2), Frame(0)}), {2}, Result::kBadLength},
      {"one above the largest", Join({Frame(1), Frame(tq::kMaxFramePayload + 1)}), {1}, Result::kBadLength},
      {"length with the top bit set", Bytes{0x5A, 0x5A, 0x80, 0, 0, 1}, {}, Result::kBadLength},
      {"bad first magic", Bytes{0x5B, 0x5A, 0, 0, 0, 1, 'x'}, {}, Result::kBadMagic},
      {"bad second magic", Join({Frame(4), Bytes{0x5A, 0x00, 0, 0, 0, 1}}), {4}, Result::kBadMagic},
      {"incomplete payload waits", Bytes{0x5A, 0x5A, 0, 0, 0, 9, 'a', 'b'}, {}, Result::kNeedMore},
  };
  for (const Case& c : cases) {
    for (size_t piece : {size_t{1}, size_t{2}, size_t{5}, size_t{7}, size_t{4096}, c.stream.size()}) {
      const Outcome outcome = Parse(c.stream, piece);
      EXPECT_EQ(outcome.lengths, c.lengths) << c.name << ", pieces of " << piece;
      EXPECT_EQ(outcome.end, c.end) << c.name << ", pieces of " << piece;
    }
  }
}

TEST(FrameParser, PayloadBytesSurviveSplitsAndDirectFilling) {
  Bytes stream;
  std::vector<Bytes> payloads;
  std::mt19937 random(7);
  for (int i = 0; i < 40; ++i) {
    Bytes payload(1 + random() % 3000);
    for (uint8_t& b : payload) b = static_cast<uint8_t>(random());
    Bytes header(tq::kFrameHeaderSize);
    tq::WriteFrameHeader(static_cast<uint32_t>(payload.size()), header.data());
    stream.insert(stream.end(), header.begin(), header.end());
    stream.insert(stream.end(), payload.begin(), payload.end());
    payloads.push_back(std::move(payload));
  }
  // Reads straight into the payload's room where there is one, as the
  // receive loop does for large payloads.
  tq::FrameParser parser;
  std::vector<Bytes> got;
  size_t at = 0;
  while (at < stream.size()) {
    const size_t piece = std::min<size_t>(1 + random() % 700, stream.size() - at);
    const std::span<uint8_t> room = parser.Room();
    Result r;
    if (!room.empty() && random() % 2) {
      const size_t take = std::min(room.size(), piece);
      std::copy_n(stream.begin() + at, take, room.begin());
      at += take;
      r = parser.Filled(take);
    } else {
      std::span<const uint8_t> bytes(stream.data() + at, piece);
      r = parser.Feed(bytes);
      at += piece - bytes.size();
    }
    ASSERT_NE(r, Result::kBadMagic);
    ASSERT_NE(r, Result::kBadLength);
    if (r == Result::kMessage) got.emplace_back(parser.Message().begin(), parser.Message().end());
  }
  EXPECT_EQ(got, payloads);
}

TEST(FrameParser, MutatedStreamsThroughTheFuzzEntry) {
  std::mt19937 random(11);
  const Bytes base = Join({Bytes{3}, Frame(1), Frame(300), Frame(17, 0x5A), Frame(2)});
  for (int round = 0; round < 3000; ++round) {
    Bytes mutated = base;
    for (int flips = 1 + random() % 4; flips > 0; --flips) mutated[random() % mutated.size()] = static_cast<uint8_t>(random());
    mutated.resize(1 + random() % mutated.size());
    ASSERT_TRUE(netfuzz::ParseFrames(mutated.data(), mutated.size())) << "round " << round;
  }
}

}  // namespace
