// Writes lines built from the input as a program image and as program text, checks both
// against plain models of the two formats, and reads each back: the image gives the lines up
// to the first line numbered 0, less a final 0x00 of an even-length content; the text gives
// the lines up to the first one with a negative number or an empty content, each code as the
// character set brings it back, with or without its final line feed. A sink that refuses a piece
// must get nothing after it.
//
// Input: one byte that chooses at which piece the refusing sinks stop, then per line two
// bytes of the line number (little-endian), a byte whose value modulo 255 is the content
// length (0 to 254) and the content, cut short by the end of the input.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "converter/charset.h"
#include "converter/image_reader.h"
#include "converter/image_writer.h"
#include "converter/pieces.h"
#include "converter/text_reader.h"
#include "converter/text_writer.h"
#include "fuzz/fuzz_support.h"

namespace {

using converter::Bytes;
using fuzz::Line;

std::vector<Line> linesFrom(std::span<const std::uint8_t> bytes) {
  std::vector<Line> lines;
  std::size_t at = 0;
  while (bytes.size() - at >= 3) {
    const auto number = static_cast<std::int16_t>(bytes[at] | bytes[at + 1] << 8);
    const std::size_t length = std::min<std::size_t>(bytes[at + 2] % 255, bytes.size() - at - 3);
    at += 3;
    lines.push_back({number, Bytes(bytes.begin() + at, bytes.begin() + at + length)});
    at += length;
  }
  return lines;
}

// The code that a code comes back as through its character: charToBytes(byteToChar(code)).
std::uint8_t comesBack(std::uint8_t code) {
  if (code >= 0x20 && code <= 0x7E) return code;
  if (code >= 0x80 && code <= 0xDF) return code == 0x90 ? 0xA5 : code;
  return 0x8F;
}

// Takes the pieces of a writer and keeps them, refusing the piece numbered refuseFrom
// (0 for the first) and stopping the run when given one after that.
template <class Sink, class Piece, class Whole>
class Collector final : public Sink {
 public:
  Collector(std::size_t refuseFrom, const char* reading)
      : refuseFrom_(refuseFrom), reading_(reading) {}

  bool put(Piece piece) override {
    FUZZ_CHECK(!refused_, reading_);
    if (sizes.size() == refuseFrom_) {
      refused_ = true;
      return false;
    }
    whole.insert(whole.end(), piece.begin(), piece.end());
    sizes.push_back(piece.size());
    return true;
  }

  Whole whole;
  std::vector<std::size_t> sizes;  // of the pieces taken

 private:
  std::size_t refuseFrom_;
  const char* reading_;
  bool refused_ = false;
};

using ImageCollector = Collector<converter::ByteSink, std::span<const std::uint8_t>, Bytes>;
using TextCollector = Collector<converter::TextSink, std::u32string_view, std::u32string>;

// Hands out one piece, then the end; stops the run when asked again after the end.
class OnePieceBytes final : public converter::ByteSource {
 public:
  explicit OnePieceBytes(const Bytes& bytes) : bytes_(bytes) {}
  std::span<const std::uint8_t> next() override {
    FUZZ_CHECK(requests_ < 2, "image read back");
    return ++requests_ == 1 ? std::span<const std::uint8_t>(bytes_)
                            : std::span<const std::uint8_t>();
  }

 private:
  const Bytes& bytes_;
  int requests_ = 0;
};

// The same for text: the whole text as one piece (none when it is empty), then the end.
class OnePieceText final : public converter::TextSource {
 public:
  explicit OnePieceText(const std::u32string& text) : text_(text) {}
  converter::TextPiece next() override {
    FUZZ_CHECK(!ended_, "text read back");
    if (!sent_ && !text_.empty()) {
      sent_ = true;
      return {converter::TextPiece::Kind::piece, text_};
    }
    ended_ = true;
    return {converter::TextPiece::Kind::end, {}};
  }

 private:
  const std::u32string& text_;
  bool sent_ = false;
  bool ended_ = false;
};

// The image layout written out by hand: per line its number low byte first, the length
// rounded up to even, the content, a pad byte for an odd length and the terminator; then
// zero bytes up to 1024 in all.
Bytes imageModel(const std::vector<Line>& lines) {
  Bytes image;
  for (const Line& line : lines) {
    const auto number = static_cast<std::uint16_t>(line.number);
    const std::size_t pad = line.content.size() % 2;
    image.push_back(static_cast<std::uint8_t>(number & 0xFF));
    image.push_back(static_cast<std::uint8_t>(number >> 8));
    image.push_back(static_cast<std::uint8_t>(line.content.size() + pad));
    image.insert(image.end(), line.content.begin(), line.content.end());
    image.insert(image.end(), pad + 1, 0x00);
  }
  if (image.size() < 1024) image.resize(1024, 0x00);
  return image;
}

// Per line its decimal number, a space, one character per code and a line feed.
std::u32string textModel(const std::vector<Line>& lines) {
  std::u32string text;
  for (const Line& line : lines) {
    for (char digit : std::to_string(line.number)) text += static_cast<char32_t>(digit);
    text += U' ';
    for (std::uint8_t code : line.content) text += converter::byteToCharByRules(code);
    text += U'\n';
  }
  return text;
}

void checkImage(const std::vector<Line>& lines, std::uint8_t refuseChoice) {
  const converter::LineList list = fuzz::listOf(lines);
  ImageCollector image(SIZE_MAX, "image");
  FUZZ_CHECK(!converter::toBinary(list, image).has_value(), "image");
  FUZZ_CHECK(image.whole == imageModel(lines), "image");

  const std::size_t refuseFrom = refuseChoice % (image.sizes.size() + 1);
  ImageCollector stopped(refuseFrom, "image to a refusing sink");
  FUZZ_CHECK(!converter::toBinary(list, stopped).has_value(), "image to a refusing sink");
  FUZZ_CHECK(std::equal(stopped.sizes.begin(), stopped.sizes.end(), image.sizes.begin(),
                        image.sizes.begin() + static_cast<std::ptrdiff_t>(refuseFrom)),
             "image to a refusing sink");
  FUZZ_CHECK(std::equal(stopped.whole.begin(), stopped.whole.end(), image.whole.begin()),
             "image to a refusing sink");

  std::vector<Line> expected;
  for (const Line& line : lines) {
    if (line.number == 0) break;
    Line back = line;
    if (back.content.size() % 2 == 0 && !back.content.empty() && back.content.back() == 0x00) {
      back.content.pop_back();
    }
    expected.push_back(std::move(back));
  }
  OnePieceBytes source(image.whole);
  const converter::ReadResult result = converter::fromBinary(source);
  const auto* read = std::get_if<converter::LineList>(&result);
  FUZZ_CHECK(read != nullptr, "image read back");
  FUZZ_CHECK(fuzz::linesOf(*read) == expected, "image read back");
}

void checkText(const std::vector<Line>& lines, std::uint8_t refuseChoice) {
  const converter::LineList list = fuzz::listOf(lines);
  TextCollector text(SIZE_MAX, "text");
  converter::toText(list, text);
  FUZZ_CHECK(text.whole == textModel(lines), "text");

  const std::size_t refuseFrom = refuseChoice % (text.sizes.size() + 1);
  TextCollector stopped(refuseFrom, "text to a refusing sink");
  converter::toText(list, stopped);
  FUZZ_CHECK(std::equal(stopped.sizes.begin(), stopped.sizes.end(), text.sizes.begin(),
                        text.sizes.begin() + static_cast<std::ptrdiff_t>(refuseFrom)),
             "text to a refusing sink");
  FUZZ_CHECK(std::equal(stopped.whole.begin(), stopped.whole.end(), text.whole.begin()),
             "text to a refusing sink");

  std::vector<Line> expected;
  for (const Line& line : lines) {
    if (line.number < 0 || line.content.empty()) break;
    Line back = line;
    for (std::uint8_t& code : back.content) code = comesBack(code);
    expected.push_back(std::move(back));
  }
  OnePieceText source(text.whole);
  const std::optional<converter::LineList> read = converter::fromText(source);
  FUZZ_CHECK(read.has_value(), "text read back");
  FUZZ_CHECK(fuzz::linesOf(*read) == expected, "text read back");

  // Without its final line feed the text reads back the same: a last line needs none.
  if (text.whole.empty()) return;
  const std::u32string unended = text.whole.substr(0, text.whole.size() - 1);
  OnePieceText unendedSource(unended);
  const std::optional<converter::LineList> readUnended = converter::fromText(unendedSource);
  FUZZ_CHECK(readUnended.has_value(), "text read back without its final line feed");
  FUZZ_CHECK(fuzz::linesOf(*readUnended) == expected, "text read back without its final line feed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::vector<Line> lines = linesFrom({data + 1, size - 1});
  for (const Line& line : lines) {
    for (std::uint8_t code : line.content) {
      const converter::Codes codes = converter::charToBytes(converter::byteToChar(code));
      FUZZ_CHECK(codes == (converter::Codes{1, {comesBack(code), 0}}), "code there and back");
    }
  }
  checkImage(lines, data[0]);
  checkText(lines, static_cast<std::uint8_t>(data[0] >> 4 | data[0] << 4));
  return 0;
}
