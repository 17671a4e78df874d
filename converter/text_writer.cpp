#include "converter/text_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "converter/charset.h"

namespace converter {

namespace {

// The piece under construction, handed to the sink whenever it is full.
class PieceBuffer {
 public:
  explicit PieceBuffer(TextSink& sink) : sink_(sink) {}

  // Room for at least n characters (n at most the capacity); false once the sink has stopped.
  bool reserve(std::size_t n) { return chars_.size() - size_ >= n || flush(); }
  bool flush() {
    if (size_ != 0 && !stopped_) stopped_ = !sink_.put({chars_.data(), size_});
    size_ = 0;
    return !stopped_;
  }
  char32_t* end() { return chars_.data() + size_; }
  std::size_t room() const { return chars_.size() - size_; }
  void grow(std::size_t n) { size_ += n; }

 private:
  TextSink& sink_;
  std::array<char32_t, 8192> chars_;
  std::size_t size_ = 0;
  bool stopped_ = false;
};

// Writes "-" and the digits of a negative number's magnitude, formed in 32 bits so that
// -32768 gives 32768, or the digits alone; then the separator. Gives the characters written.
std::size_t writeNumber(std::int16_t lineNumber, char32_t* out) {
  std::int32_t value = lineNumber;
  char32_t* p = out;
  if (value < 0) {
    *p++ = U'-';
    value = -value;
  }
  char32_t digits[5];
  int count = 0;
  do {
    digits[count++] = static_cast<char32_t>(U'0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count != 0) *p++ = digits[--count];
  *p++ = U' ';
  return static_cast<std::size_t>(p - out);
}

}  // namespace

void toText(const LineList& lines, TextSink& sink) {
  PieceBuffer piece(sink);
  constexpr std::size_t longestNumber = 7;  // "-32768 "
  const bool complete =
      lines.forEach([&](std::int16_t lineNumber, std::span<const std::uint8_t> content) {
        if (!piece.reserve(longestNumber)) return false;
        piece.grow(writeNumber(lineNumber, piece.end()));
        while (!content.empty()) {
          if (!piece.reserve(1)) return false;
          const std::size_t k = std::min(content.size(), piece.room());
          char32_t* out = piece.end();
          for (std::size_t j = 0; j < k; ++j) out[j] = byteToChar(content[j]);
          piece.grow(k);
          content = content.subspan(k);
        }
        if (!piece.reserve(1)) return false;
        *piece.end() = U'\n';
        piece.grow(1);
        return true;
      });
  if (!complete) return;
  (void)piece.flush();
}

}  // namespace converter
