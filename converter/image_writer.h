#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "converter/line_list.h"
#include "converter/pieces.h"

namespace converter {

// A line whose content is longer than a line record can describe (image::maxContentLength).
struct OverlongLine {
  std::int16_t lineNumber;
  std::size_t length;  // codes in its content
  bool operator==(const OverlongLine&) const = default;
};

// Writes the line record of one line to the sink, as one piece, and gives its size in bytes
// (content length rounded up to even, plus 4). A content over image::maxContentLength bytes
// is refused: nothing is written and the size is 0. The size is 0 too when the sink stops.
std::size_t putLine(std::int16_t lineNumber, std::span<const std::uint8_t> content, ByteSink& sink);

// The first line, in list order, whose content no line record can describe; none when every
// line fits.
std::optional<OverlongLine> findOverlongLine(const LineList& lines);

// A line that a program image cannot store so that it reads back, and why.
struct UnstorableLine {
  enum class Fault {
    tooLong,       // its content is longer than a record can describe
    numberedZero,  // its record would read as the end of the program
  };
  Fault fault;
  std::int16_t lineNumber;
  std::size_t length;  // codes in its content
  bool operator==(const UnstorableLine&) const = default;
};

// The first line, in list order, that a program image cannot store so that it reads back:
// one with more than image::maxContentLength codes, or one numbered 0. None when every line
// can be stored. toBinary refuses only the first kind; line 0 it writes as it is.
std::optional<UnstorableLine> findUnstorableLine(const LineList& lines);

// Writes the program image of the lines, in list order and unchecked otherwise, to the sink
// while producing it: each line's record, then 0x00 bytes up to 1024 bytes in all. When a
// line is too long for a record, nothing at all is written and that line is given back.
// Stops early, giving nothing, when the sink stops.
std::optional<OverlongLine> toBinary(const LineList& lines, ByteSink& sink);

}  // namespace converter
