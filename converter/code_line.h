#pragma once

#include <compare>
#include <cstdint>
#include <vector>

namespace converter {

// A byte string of character codes of the BASIC character set, 0 to 255 each.
using Bytes = std::vector<std::uint8_t>;

// One numbered program line: its signed 16-bit line number and its statement as character
// codes. Built from any two values without a check; immutable once built. Equality and
// ordering look at the line number alone: lines with the same number are equal whatever
// their contents.
class CodeLine {
 public:
  CodeLine(std::int16_t lineNumber, Bytes content)
      : lineNumber_(lineNumber), content_(std::move(content)) {}

  std::int16_t lineNumber() const { return lineNumber_; }
  const Bytes& content() const { return content_; }

  friend bool operator==(const CodeLine& a, const CodeLine& b) {
    return a.lineNumber_ == b.lineNumber_;
  }
  // Gives <, <=, > and >= by the signed line number.
  friend std::strong_ordering operator<=>(const CodeLine& a, const CodeLine& b) {
    return a.lineNumber_ <=> b.lineNumber_;
  }

 private:
  std::int16_t lineNumber_;
  Bytes content_;
};

// Less, equal or greater by the signed line number alone.
inline std::strong_ordering compare(const CodeLine& a, const CodeLine& b) { return a <=> b; }

// The second line when a's number is at most b's, otherwise the first: on a tie the second,
// unlike std::max.
inline const CodeLine& max(const CodeLine& a, const CodeLine& b) {
  return a.lineNumber() <= b.lineNumber() ? b : a;
}

// The first line when a's number is at most b's, otherwise the second: on a tie the first.
inline const CodeLine& min(const CodeLine& a, const CodeLine& b) {
  return a.lineNumber() <= b.lineNumber() ? a : b;
}

}  // namespace converter
