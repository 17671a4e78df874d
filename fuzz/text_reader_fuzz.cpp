// Reads a program text in one piece, one character per piece and cut at random places. Each
// reading must give the lines that a plain model of the line grammar gives for the whole
// text, field by field, and must ask the source exactly as far as the reader needs: never
// for a piece while unread characters would do, never after the character that rejects a
// line or the reported end. A source failure injected at a random request must end the
// reading without a result, unless the reader finished before that request, when the result
// is the one without the failure.
//
// Input: two bytes that choose the random cuts (fuzz::PieceSizes), then the text, one
// character per byte: a byte below 0x80 is that ASCII character, so that seeds and
// dictionary entries read as program text and the fuzzer's comparison hints apply; a byte
// from 0x80 to 0xF7 picks from a small alphabet weighted to digits, space, CR and LF, with
// characters from every rule of the character set; a byte from 0xF8 on takes the next three
// bytes as a raw code point.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "converter/charset.h"
#include "converter/pieces.h"
#include "converter/text_reader.h"
#include "fuzz/fuzz_support.h"

namespace {

using converter::Bytes;
using converter::TextPiece;
using fuzz::Line;

constexpr char32_t alphabet[] = {
    U'0',          U'1', U'2', U'3', U'4',  U'5',  U'6',  U'7',  U'8',  U'9',  //
    U'0',          U'1', U'2', U'3', U'4',  U'5',  U'6',  U'7',  U'8',  U'9',  //
    U' ',          U' ', U' ', U' ', U'\n', U'\n', U'\n', U'\n', U'\r', U'\r',
    U'\u30AC',      // katakana ga: two codes
    U'\uFF76',      // halfwidth katakana ka
    U'\u2588',      // full block
    U'\U0001F600',  // above U+FFFF: one replacement code
    U'\uFEFF',      // byte order mark
    U'\u3000',      // ideographic space
    U'\u30FB',      // katakana middle dot
    U'\u00A5',      // yen sign
    U'\uFF9E',      // halfwidth voiced sound mark
    U'\u3099',      // combining voiced sound mark
};
constexpr std::uint8_t firstRaw = 0xF8;
static_assert((firstRaw - 0x80) % std::size(alphabet) == 0, "each character equally likely");

std::u32string textOf(std::span<const std::uint8_t> bytes) {
  std::u32string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t b = bytes[i];
    if (b < 0x80) {
      text += static_cast<char32_t>(b);
    } else if (b < firstRaw) {
      text += alphabet[(b - 0x80) % std::size(alphabet)];
    } else if (bytes.size() - i > 3) {
      char32_t c = (bytes[i + 1] | bytes[i + 2] << 8 | bytes[i + 3] << 16) % 0x110000;
      if (c >= 0xD800 && c <= 0xDFFF) c += 0x800;  // a scalar value, as a source gives
      text += c;
      i += 3;
    }
  }
  return text;
}

// What reading a text must give, and how much of it the reader must look at.
struct Expected {
  std::vector<Line> lines;
  std::size_t needed = 0;  // characters the reader examines
  bool toEnd = false;      // whether it must learn that the text has ended
};

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// The line grammar applied to the whole text, line after line up to the first rejected one
// (a last line may lack its line end), with the character-to-codes rules written out one by
// one.
Expected readModel(const std::u32string& text) {
  Expected expected;
  const std::size_t size = text.size();
  // The line is rejected by the character at `at`, or by the end of the text there.
  const auto rejectedAt = [&](std::size_t at) {
    expected.toEnd = at == size;
    expected.needed = expected.toEnd ? size : at + 1;
    return expected;
  };
  std::size_t at = 0;
  for (;;) {
    std::size_t i = at;
    std::uint16_t number = 0;
    for (; i < size && isDigit(text[i]); ++i) {
      number = static_cast<std::uint16_t>(number * 10 + (text[i] - U'0'));
    }
    if (i == at || i == size || text[i] != U' ') return rejectedAt(i);
    const std::size_t statement = i + 1;
    std::size_t end = statement;
    while (end < size && text[end] != U'\r' && text[end] != U'\n') ++end;
    if (end == statement) return rejectedAt(end);
    // A statement that runs to the end of the text is a last line without a line end.
    std::size_t next = end == size ? size : end + 1;
    if (end < size && text[end] == U'\r') {
      if (next == size || text[next] != U'\n') return rejectedAt(next);
      ++next;
    }
    Bytes content;
    for (std::size_t k = statement; k < end; ++k) {
      const converter::Codes codes = converter::charToBytesByRules(text[k]);
      content.insert(content.end(), codes.code.begin(), codes.code.begin() + codes.count);
    }
    expected.lines.push_back({static_cast<std::int16_t>(number), std::move(content)});
    at = next;
  }
}

// Hands out the text in pieces of the sizes given (all of it at once without sizes), each in
// a fresh allocation freed at the next request, then the end; or a failure at request number
// failAt (1 for the first). Stops the run when asked again after the end or a failure.
class PieceSource final : public converter::TextSource {
 public:
  PieceSource(const std::u32string& text, std::optional<fuzz::PieceSizes> sizes, int failAt,
              const char* reading)
      : text_(text), sizes_(sizes), failAt_(failAt), reading_(reading) {}

  TextPiece next() override {
    FUZZ_CHECK(!ended_ && !failed_, reading_);
    ++requests_;
    if (requests_ == failAt_) {
      failed_ = true;
      return {TextPiece::Kind::failure, {}};
    }
    const std::size_t left = text_.size() - handed_;
    if (left == 0) {
      ended_ = true;
      return {TextPiece::Kind::end, {}};
    }
    const std::size_t k = sizes_ ? std::min(sizes_->next(), left) : left;
    piece_ = std::make_unique<char32_t[]>(k);
    std::copy_n(text_.begin() + handed_, k, piece_.get());
    handedBeforeLast_ = handed_;
    handed_ += k;
    return {TextPiece::Kind::piece, {piece_.get(), k}};
  }

  bool ended() const { return ended_; }
  int requests() const { return requests_; }
  std::size_t handed() const { return handed_; }
  // The characters handed out before the last piece.
  std::size_t handedBeforeLast() const { return handedBeforeLast_; }

 private:
  const std::u32string& text_;
  std::optional<fuzz::PieceSizes> sizes_;
  int failAt_;
  const char* reading_;
  std::unique_ptr<char32_t[]> piece_;
  std::size_t handed_ = 0;
  std::size_t handedBeforeLast_ = 0;
  int requests_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

// Reads the text without a failure and checks the reading; gives the number of requests.
int checkReading(const std::u32string& text, const Expected& expected,
                 std::optional<fuzz::PieceSizes> sizes, const char* reading) {
  PieceSource source(text, sizes, 0, reading);
  const std::optional<converter::LineList> lines = converter::fromText(source);
  FUZZ_CHECK(lines.has_value(), reading);
  FUZZ_CHECK(fuzz::linesOf(*lines) == expected.lines, reading);
  FUZZ_CHECK(source.ended() == expected.toEnd, reading);
  if (expected.toEnd) {
    FUZZ_CHECK(source.handed() == text.size(), reading);
  } else {
    // The last piece was needed, and every character needed was asked for.
    FUZZ_CHECK(source.handedBeforeLast() < expected.needed, reading);
    FUZZ_CHECK(expected.needed <= source.handed(), reading);
  }
  return source.requests();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const fuzz::PieceSizes sizes(data[0], data[1]);
  const std::u32string text = textOf({data + 2, size - 2});
  const Expected expected = readModel(text);
  checkReading(text, expected, std::nullopt, "one piece");
  checkReading(text, expected, fuzz::PieceSizes(0, 0), "one character per piece");
  const int requests = checkReading(text, expected, sizes, "random cuts");

  // The same cuts, with the source failing at one of the requests or just after the last.
  fuzz::PieceSizes choice(0, static_cast<std::uint8_t>(~data[1]));
  const int failAt = static_cast<int>(choice.upTo(static_cast<std::size_t>(requests) + 1));
  const char* reading = "random cuts with a failure";
  PieceSource source(text, sizes, failAt, reading);
  const std::optional<converter::LineList> lines = converter::fromText(source);
  if (failAt <= requests) {
    FUZZ_CHECK(!lines.has_value(), reading);
    FUZZ_CHECK(source.requests() == failAt, reading);
  } else {
    FUZZ_CHECK(lines.has_value(), reading);
    FUZZ_CHECK(fuzz::linesOf(*lines) == expected.lines, reading);
    FUZZ_CHECK(source.requests() == requests, reading);
  }
  return 0;
}
