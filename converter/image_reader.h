#pragma once

#include <string_view>
#include <variant>

#include "converter/line_list.h"
#include "converter/pieces.h"

namespace converter {

// The reader's two failure messages, whole and exact.
inline constexpr std::string_view badFormat = "bad format";
inline constexpr std::string_view notEnoughBytes = "not enough bytes";

// Why an image could not be read: badFormat or notEnoughBytes.
struct ReadFailure {
  std::string_view message;
  bool operator==(const ReadFailure&) const = default;
};

// Either the failure or every line of the image up to the end of the program, in image order;
// never a part of the lines.
using ReadResult = std::variant<ReadFailure, LineList>;

// Reads a program image from the source, record after record from its first byte, until a
// line number of 0 or the exact end of the input. A record's content is its content field
// less one final 0x00 byte. A terminator other than 0x00 fails with badFormat, input that ends
// inside a record with notEnoughBytes. The source is asked for a piece only when the current
// one holds fewer bytes than the next field needs, and never after the end of the input, the
// zero line number or the failing byte.
ReadResult fromBinary(ByteSource& source);

}  // namespace converter
