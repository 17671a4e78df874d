#pragma once

// Helpers shared by the fuzz targets: a check that stops the run on a mismatch, the
// deterministic piece sizes that a target cuts its input by, and plain line values that
// compare field by field.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "converter/code_line.h"
#include "converter/line_list.h"

// Stops the run, so that libFuzzer reports the input as a crash, when the condition does not
// hold. `reading` names the case under test, for the message.
#define FUZZ_CHECK(condition, reading)                                                   \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: %s: check failed: %s\n", __FILE__, __LINE__, reading, \
                   #condition);                                                          \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

namespace fuzz {

// Piece sizes from 1 to a largest size, the same sequence for the same two choice bytes:
// the first picks the largest size, a power of two from 1 to 128, the second seeds a
// splitmix64 generator. A copy continues the same sequence from where the original was.
class PieceSizes {
 public:
  PieceSizes(std::uint8_t sizeChoice, std::uint8_t seed)
      : largest_(std::size_t{1} << (sizeChoice % 8)), state_(seed) {}

  std::size_t largest() const { return largest_; }

  // The next piece size, from 1 to largest().
  std::size_t next() { return 1 + static_cast<std::size_t>(random() % largest_); }

  // A value from 1 to n, from the same sequence.
  std::size_t upTo(std::size_t n) { return 1 + static_cast<std::size_t>(random() % n); }

 private:
  std::uint64_t random() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
  }

  std::size_t largest_;
  std::uint64_t state_;
};

// A line compared field by field, unlike CodeLine.
struct Line {
  std::int16_t number;
  converter::Bytes content;
  bool operator==(const Line&) const = default;
};

inline std::vector<Line> linesOf(const converter::LineList& list) {
  std::vector<Line> lines;
  lines.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto content = list.content(i);
    lines.push_back({list.lineNumber(i), converter::Bytes(content.begin(), content.end())});
  }
  return lines;
}

inline converter::LineList listOf(const std::vector<Line>& lines) {
  converter::LineList list;
  for (const Line& line : lines) list.append(line.number, line.content);
  return list;
}

}  // namespace fuzz
