#pragma once

// Helpers shared by the converter's tests: plain line values to compare whole lists with,
// and sources and sinks over memory that count what they are asked and fail the test when
// called after they have ended or refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "converter/line_list.h"
#include "converter/pieces.h"

namespace converter::testing {

// A line compared field by field, unlike CodeLine.
struct Line {
  std::int16_t number;
  Bytes content;
  bool operator==(const Line&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Line& line) {
    out << line.number << " [";
    for (std::uint8_t code : line.content) out << ' ' << std::hex << int(code) << std::dec;
    return out << " ]";
  }
};

inline std::vector<Line> linesOf(const LineList& list) {
  std::vector<Line> lines;
  for (std::size_t i = 0; i < list.size(); ++i) {
    lines.push_back({list.lineNumber(i), Bytes(list.content(i).begin(), list.content(i).end())});
  }
  return lines;
}

inline LineList listOf(const std::vector<Line>& lines) {
  LineList list;
  for (const Line& line : lines) list.append(line.number, line.content);
  return list;
}

// Hands out the bytes in pieces of pieceSize (the last one shorter), then the end; counts the
// requests and fails the test when asked again after the end.
class MemoryByteSource final : public ByteSource {
 public:
  explicit MemoryByteSource(Bytes bytes, std::size_t pieceSize = SIZE_MAX)
      : bytes_(std::move(bytes)), pieceSize_(pieceSize) {}

  std::span<const std::uint8_t> next() override {
    ++requests_;
    EXPECT_FALSE(ended_) << "asked again after the end";
    const std::size_t k = std::min(pieceSize_, bytes_.size() - position_);
    // A fresh copy per piece, so a reader that keeps a piece too long reads freed memory.
    piece_.assign(bytes_.begin() + position_, bytes_.begin() + position_ + k);
    position_ += k;
    ended_ = k == 0;
    return piece_;
  }

  int requests() const { return requests_; }
  std::size_t consumed() const { return position_; }

 private:
  Bytes bytes_;
  std::size_t pieceSize_;
  std::size_t position_ = 0;
  Bytes piece_;
  int requests_ = 0;
  bool ended_ = false;
};

// Collects the pieces it is given; refuses the piece after the first stopAfter and fails
// the test when handed anything after that.
class MemoryByteSink final : public ByteSink {
 public:
  explicit MemoryByteSink(std::size_t stopAfter = SIZE_MAX) : stopAfter_(stopAfter) {}
  bool put(std::span<const std::uint8_t> piece) override {
    EXPECT_FALSE(piece.empty());
    EXPECT_FALSE(refused_) << "handed a piece after refusing one";
    if (pieces_ >= stopAfter_) {
      refused_ = true;
      return false;
    }
    ++pieces_;
    bytes.insert(bytes.end(), piece.begin(), piece.end());
    return true;
  }
  Bytes bytes;

 private:
  std::size_t stopAfter_;
  std::size_t pieces_ = 0;
  bool refused_ = false;
};

// Hands out a text in the pieces that the cuts (ascending positions) make, then the end, or
// a failure at request number failAt (1 for the first request). Counts the requests and
// fails the test when asked again after the end or a failure.
class MemoryTextSource final : public TextSource {
 public:
  explicit MemoryTextSource(std::u32string text, std::vector<std::size_t> cuts = {}, int failAt = 0)
      : text_(std::move(text)), cuts_(std::move(cuts)), failAt_(failAt) {}

  // A source of one character per piece.
  static MemoryTextSource charByChar(std::u32string text, int failAt = 0) {
    std::vector<std::size_t> cuts;
    for (std::size_t i = 1; i < text.size(); ++i) cuts.push_back(i);
    return MemoryTextSource(std::move(text), std::move(cuts), failAt);
  }

  TextPiece next() override {
    ++requests_;
    EXPECT_FALSE(done_) << "asked again after the end or a failure";
    if (requests_ == failAt_) {
      done_ = true;
      return {TextPiece::Kind::failure, {}};
    }
    if (sent_ == text_.size()) {
      done_ = true;
      return {TextPiece::Kind::end, {}};
    }
    std::size_t end = text_.size();
    for (std::size_t cut : cuts_) {
      if (cut > sent_) {
        end = std::min(end, cut);
        break;
      }
    }
    piece_ = text_.substr(sent_, end - sent_);
    sent_ = end;
    return {TextPiece::Kind::piece, piece_};
  }

  int requests() const { return requests_; }
  std::size_t sent() const { return sent_; }

 private:
  std::u32string text_;
  std::vector<std::size_t> cuts_;
  int failAt_;
  std::u32string piece_;
  std::size_t sent_ = 0;
  int requests_ = 0;
  bool done_ = false;
};

// Collects the text it is given; refuses the piece after the first stopAfter and fails the
// test when handed anything after that.
class MemoryTextSink final : public TextSink {
 public:
  explicit MemoryTextSink(std::size_t stopAfter = SIZE_MAX) : stopAfter_(stopAfter) {}
  bool put(std::u32string_view piece) override {
    EXPECT_FALSE(piece.empty());
    EXPECT_FALSE(refused_) << "handed a piece after refusing one";
    if (pieces >= stopAfter_) {
      refused_ = true;
      return false;
    }
    ++pieces;
    text += piece;
    return true;
  }
  std::u32string text;
  std::size_t pieces = 0;  // taken

 private:
  std::size_t stopAfter_;
  bool refused_ = false;
};

inline Bytes repeat(std::uint8_t code, std::size_t n) { return Bytes(n, code); }

}  // namespace converter::testing
