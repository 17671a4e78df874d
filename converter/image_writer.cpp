/*
 * Turns a list of lines into a program image, one record per sink piece. toBinary checks the whole
 * list with findOverlongLine before the first putLine, because bytes given to the sink are not
 * taken back. It adds up the sizes that putLine returns to work out the closing fill.
 * findUnstorableLine is a stricter check that toBinary does not make, so a caller who needs the
 * image to read back has to call it first.
 */
#include "converter/image_writer.h"

#include <array>
#include <cstring>

#include "converter/image_layout.h"

namespace converter {

namespace {

// The pad byte needs no room of its own: the longest content, 254, is even, and 253 with its pad
// is just as long.
constexpr std::size_t maxRecordSize =
    image::headerSize + image::maxContentLength + image::terminatorSize;
// As long as a whole image, the largest fill there can be, so that one put is enough even for an
// empty list.
constexpr std::array<std::uint8_t, image::imageSize> zeros{};

}  // namespace

std::size_t putLine(std::int16_t lineNumber, std::span<const std::uint8_t> content,
                    ByteSink& sink) {
  const std::size_t n = content.size();
  if (n > image::maxContentLength) return 0;
  const std::size_t pad = n % 2;
  // Unsigned, so that the two bytes are the plain 16-bit pattern: -32768 becomes 0x8000 and is
  // stored as 0x00 0x80.
  const auto number = static_cast<std::uint16_t>(lineNumber);

  std::array<std::uint8_t, maxRecordSize> record;
  record[0] = static_cast<std::uint8_t>(number & 0xFF);
  record[1] = static_cast<std::uint8_t>(number >> 8);
  record[2] = static_cast<std::uint8_t>(n + pad);
  // An empty span may hold a null pointer, which memcpy must not be given even for 0 bytes.
  if (n != 0) std::memcpy(record.data() + image::headerSize, content.data(), n);
  const std::size_t size = image::headerSize + n + pad + image::terminatorSize;
  std::memset(record.data() + image::headerSize + n, image::zeroByte, pad + image::terminatorSize);
  // A written record has at least 4 bytes, so 0 can stand for failure.
  return sink.put({record.data(), size}) ? size : 0;
}

std::optional<OverlongLine> findOverlongLine(const LineList& lines) {
  if (lines.longestContent() <= image::maxContentLength) return std::nullopt;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t length = lines.content(i).size();
    if (length > image::maxContentLength) return OverlongLine{lines.lineNumber(i), length};
  }
  return std::nullopt;
}

std::optional<UnstorableLine> findUnstorableLine(const LineList& lines) {
  // Contents are looked at only when some line is too long: the numbers alone are cheaper.
  const bool anyTooLong = lines.longestContent() > image::maxContentLength;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::int16_t number = lines.lineNumber(i);
    const std::size_t length = anyTooLong || number == 0 ? lines.content(i).size() : 0;
    if (length > image::maxContentLength) {
      return UnstorableLine{UnstorableLine::Fault::tooLong, number, length};
    }
    if (number == 0) return UnstorableLine{UnstorableLine::Fault::numberedZero, number, length};
  }
  return std::nullopt;
}

std::optional<OverlongLine> toBinary(const LineList& lines, ByteSink& sink) {
  if (auto overlong = findOverlongLine(lines)) return overlong;
  // Wide and signed: the records of many lines can sum past any 16-bit count and past 1024.
  std::int64_t total = 0;
  const bool complete =
      lines.forEach([&](std::int16_t lineNumber, std::span<const std::uint8_t> content) {
        const std::size_t size = putLine(lineNumber, content, sink);
        total += static_cast<std::int64_t>(size);
        // The lengths were checked above, so a size of 0 here means that the sink stopped.
        return size != 0;
      });
  if (!complete) return std::nullopt;
  // Five records of 256 bytes give 1024 - 1280 = -256, which means no fill.
  const std::int64_t fill = static_cast<std::int64_t>(image::imageSize) - total;
  if (fill > 0) (void)sink.put({zeros.data(), static_cast<std::size_t>(fill)});
  return std::nullopt;
}

}  // namespace converter
