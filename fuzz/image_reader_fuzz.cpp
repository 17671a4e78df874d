// Reads a program image three ways: in one piece, one byte per piece and in pieces of random
// sizes. Each reading must give the ReadResult that a plain model of the record format gives
// for the whole image, and must ask the source exactly as far as the reader needs: never for
// a piece while unread bytes would do, never past the end of the program, the failing byte
// or the reported end of the input.
//
// Input: two bytes that choose the random piece sizes (fuzz::PieceSizes), then the image.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "converter/image_reader.h"
#include "converter/pieces.h"
#include "fuzz/fuzz_support.h"

namespace {

using converter::Bytes;
using fuzz::Line;

// What reading an image must give, and how much of it the reader must look at.
struct Expected {
  std::optional<std::string_view> failure;  // the message, or none on success
  std::vector<Line> lines;                  // on success
  std::size_t needed = 0;                   // bytes the reader examines
  bool toEnd = false;                       // whether it must learn that the input has ended
};

// The record format read over the whole image, field by field.
Expected readModel(std::span<const std::uint8_t> image) {
  Expected expected;
  const std::size_t size = image.size();
  const auto cut = [&] {
    expected.failure = converter::notEnoughBytes;
    expected.lines.clear();
    expected.needed = size;
    expected.toEnd = true;
    return expected;
  };
  std::size_t at = 0;
  for (;;) {
    if (at == size) {
      expected.needed = size;
      expected.toEnd = true;
      return expected;
    }
    if (size - at < 2) return cut();
    const auto number = static_cast<std::int16_t>(image[at] | image[at + 1] << 8);
    if (number == 0) {
      expected.needed = at + 2;
      return expected;
    }
    if (size - at < 3) return cut();
    const std::size_t fieldLength = image[at + 2];
    if (size - at - 3 < fieldLength + 1) return cut();
    const std::size_t terminatorAt = at + 3 + fieldLength;
    if (image[terminatorAt] != 0x00) {
      expected.failure = converter::badFormat;
      expected.lines.clear();
      expected.needed = terminatorAt + 1;
      return expected;
    }
    Bytes content(image.begin() + at + 3, image.begin() + terminatorAt);
    if (!content.empty() && content.back() == 0x00) content.pop_back();
    expected.lines.push_back({number, std::move(content)});
    at = terminatorAt + 1;
  }
}

// Hands out the image in pieces of the sizes given (all of it at once without sizes), each
// in a fresh allocation freed at the next request, so that a reader holding a piece too
// long reads freed memory. Stops the run when asked again after reporting the end.
class PieceSource final : public converter::ByteSource {
 public:
  PieceSource(std::span<const std::uint8_t> image, std::optional<fuzz::PieceSizes> sizes,
              const char* reading)
      : image_(image), sizes_(sizes), reading_(reading) {}

  std::span<const std::uint8_t> next() override {
    FUZZ_CHECK(!ended_, reading_);
    const std::size_t left = image_.size() - handed_;
    const std::size_t k = sizes_ ? std::min(sizes_->next(), left) : left;
    piece_ = std::make_unique<std::uint8_t[]>(k);
    std::copy_n(image_.begin() + handed_, k, piece_.get());
    handedBeforeLast_ = handed_;
    handed_ += k;
    ended_ = k == 0;
    return {piece_.get(), k};
  }

  bool ended() const { return ended_; }
  std::size_t handed() const { return handed_; }
  // The bytes handed out before the last request.
  std::size_t handedBeforeLast() const { return handedBeforeLast_; }

 private:
  std::span<const std::uint8_t> image_;
  std::optional<fuzz::PieceSizes> sizes_;
  const char* reading_;
  std::unique_ptr<std::uint8_t[]> piece_;
  std::size_t handed_ = 0;
  std::size_t handedBeforeLast_ = 0;
  bool ended_ = false;
};

void checkReading(std::span<const std::uint8_t> image, const Expected& expected,
                  std::optional<fuzz::PieceSizes> sizes, const char* reading) {
  PieceSource source(image, sizes, reading);
  const converter::ReadResult result = converter::fromBinary(source);
  if (expected.failure) {
    const auto* failure = std::get_if<converter::ReadFailure>(&result);
    FUZZ_CHECK(failure != nullptr, reading);
    FUZZ_CHECK(failure->message == *expected.failure, reading);
  } else {
    const auto* lines = std::get_if<converter::LineList>(&result);
    FUZZ_CHECK(lines != nullptr, reading);
    FUZZ_CHECK(fuzz::linesOf(*lines) == expected.lines, reading);
  }
  FUZZ_CHECK(source.ended() == expected.toEnd, reading);
  if (!expected.toEnd) {
    // The last piece was needed, and every byte needed was asked for.
    FUZZ_CHECK(source.handedBeforeLast() < expected.needed, reading);
    FUZZ_CHECK(expected.needed <= source.handed(), reading);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const fuzz::PieceSizes sizes(data[0], data[1]);
  const std::span<const std::uint8_t> image(data + 2, size - 2);
  const Expected expected = readModel(image);
  checkReading(image, expected, std::nullopt, "one piece");
  checkReading(image, expected, fuzz::PieceSizes(0, 0), "one byte per piece");
  checkReading(image, expected, sizes, "random pieces");
  return 0;
}
