#pragma once

#include <cstddef>
#include <cstdint>

// The program image, shared by its reader and its writer. Per line, a record:
//
//   offset  0        1        2          3 ... 3+n-1   3+n       3+n+p
//          +--------+--------+----------+-------------+---------+------------+
//          | number | number | length L |   content   |   pad   | terminator |
//          | bits0-7| bits8-15| = n + p |   n bytes   | 0x00 if | 0x00       |
//          |        |        |          |             | n odd   |            |
//          +--------+--------+----------+-------------+---------+------------+
//
// with p = n mod 2. After the last record, 0x00 bytes bring the image to 1024 bytes (none
// when the records take 1024 bytes or more). A line number of 0 ends the program on reading.
namespace converter::image {

inline constexpr std::size_t headerSize = 3;  // line number (little-endian) and length byte
inline constexpr std::size_t terminatorSize = 1;
inline constexpr std::uint8_t zeroByte = 0x00;  // pad byte, terminator and fill
inline constexpr std::size_t imageSize = 1024;  // what the fill brings a short image to
// The longest content a length byte can describe: an even 254, as an odd 255 would need 256.
inline constexpr std::size_t maxContentLength = 254;

static_assert(maxContentLength % 2 == 0 && maxContentLength <= 0xFF);

}  // namespace converter::image
