#include "converter/image_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "converter/image_layout.h"

namespace converter {

namespace {

// The image as the reader consumes it: the current piece, the read position in it, and
// whether the source has reported the end.
class ByteInput {
 public:
  explicit ByteInput(ByteSource& source) : source_(source) {}

  // Whether no byte is left, asking for the next piece only when the current one is used up.
  bool atEnd() { return position_ == piece_.size() && !refill(); }

  // Hands the next n bytes to consume, as one or more runs in order, taking each from the
  // current piece and asking for another only when it is used up. False when the input ends
  // first.
  template <class Consume>
  bool take(std::size_t n, Consume&& consume) {
    while (n != 0) {
      if (position_ == piece_.size() && !refill()) return false;
      const std::size_t k = std::min(n, piece_.size() - position_);
      consume(piece_.subspan(position_, k));
      position_ += k;
      n -= k;
    }
    return true;
  }

  // Copies the next n bytes to out.
  bool takeInto(std::uint8_t* out, std::size_t n) {
    return take(n, [&out](std::span<const std::uint8_t> run) {
      std::memcpy(out, run.data(), run.size());
      out += run.size();
    });
  }

 private:
  bool refill() {
    if (ended_) return false;
    piece_ = source_.next();
    position_ = 0;
    ended_ = piece_.empty();
    return !ended_;
  }

  ByteSource& source_;
  std::span<const std::uint8_t> piece_;
  std::size_t position_ = 0;
  bool ended_ = false;
};

// Reads line records into lines until the end of the program; gives the failure message, or
// an empty one on success.
std::string_view getLines(ByteInput& input, LineList& lines) {
  while (!input.atEnd()) {
    std::uint8_t header[image::headerSize];
    if (!input.takeInto(header, 2)) return notEnoughBytes;
    const auto lineNumber = static_cast<std::int16_t>(header[0] | header[1] << 8);
    if (lineNumber == 0) return {};
    if (!input.takeInto(header + 2, 1)) return notEnoughBytes;

    // The content field but its last byte goes straight into the list; the last byte is
    // kept only when it is not 0x00.
    const std::size_t fieldLength = header[2];
    if (fieldLength != 0) {
      const bool taken = input.take(fieldLength - 1, [&lines](std::span<const std::uint8_t> run) {
        std::memcpy(lines.pendingRoom(run.size()), run.data(), run.size());
        lines.pendingGrow(run.size());
      });
      std::uint8_t last;
      if (!taken || !input.takeInto(&last, 1)) return notEnoughBytes;
      if (last != image::zeroByte) lines.pendingPush(last);
    }

    std::uint8_t terminator;
    if (!input.takeInto(&terminator, image::terminatorSize)) return notEnoughBytes;
    if (terminator != image::zeroByte) return badFormat;
    lines.commitPending(lineNumber);
  }
  return {};
}

}  // namespace

ReadResult fromBinary(ByteSource& source) {
  ByteInput input(source);
  LineList lines;
  const std::string_view failure = getLines(input, lines);
  if (!failure.empty()) return ReadFailure{failure};
  return lines;
}

}  // namespace converter
