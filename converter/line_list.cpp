/*
 * Keeps the line contents in one byte buffer with each length stored behind its content, so a
 * record is found from its end and read backwards. Lines are added by filling the space past
 * committed_ and then committing it. Sorting moves the entries alone, and their offsets stay valid
 * because the bytes do not move.
 */
#include "converter/line_list.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace converter {

LineList::LineList(std::initializer_list<CodeLine> lines) {
  for (const CodeLine& line : lines) append(line);
}

std::span<const std::uint8_t> LineList::content(std::size_t i) const {
  const std::uint8_t* end = bytes_.data() + recordEnd(entries_[i]);
  std::size_t length = *--end;
  // For 300 codes the record ends in 2C 01, six zero bytes and FF; the loop takes the highest byte
  // first and rebuilds 300.
  if (length == longLength) {
    end -= longLengthSize;
    length = 0;
    for (std::size_t k = longLengthSize; k-- != 0;) length = length << 8 | end[k];
  }
  return {end - length, length};
}

void LineList::append(std::int16_t lineNumber, std::span<const std::uint8_t> content) {
  // Without this, codes left pending would become the start of this line's content.
  dropPending();
  bytes_.append(content);
  commitPending(lineNumber);
}

void LineList::commitPending(std::int16_t lineNumber) {
  const std::size_t length = bytes_.size() - committed_;
  longestContent_ = std::max(longestContent_, length);
  // A length of 254 takes one byte; 255 already takes nine, since 0xFF is the marker.
  if (length < longLength) {
    bytes_.push_back(static_cast<std::uint8_t>(length));
  } else {
    for (std::size_t k = 0; k < longLengthSize; ++k) {
      bytes_.push_back(static_cast<std::uint8_t>(length >> (8 * k)));
    }
    bytes_.push_back(longLength);
  }
  // Must follow the length bytes, because the entry points past them and the next pending content
  // starts here.
  committed_ = bytes_.size();
  entries_.push_back(static_cast<std::uint64_t>(committed_) << 16 |
                     static_cast<std::uint16_t>(lineNumber));
}

namespace {

// The line number as an index that orders like the signed value: -32768 gives 0.
std::size_t sortKey(std::uint64_t entry) { return (entry & 0xFFFF) ^ 0x8000u; }

// Lists up to this size are merge-sorted; larger ones are counting-sorted, which is linear
// but touches a table of all 65536 line numbers.
constexpr std::size_t countingSortFrom = 1 << 16;

}  // namespace

void LineList::sortByLineNumber() {
  const std::size_t n = size();
  if (n < countingSortFrom) {
    std::stable_sort(entries_.data(), entries_.data() + n,
                     [](std::uint64_t a, std::uint64_t b) { return sortKey(a) < sortKey(b); });
    return;
  }
  std::vector<std::size_t> start(1 << 16, 0);
  for (std::size_t i = 0; i < n; ++i) ++start[sortKey(entries_[i])];
  std::size_t sum = 0;
  // Turns counts into first positions: 2, 0, 3 become 0, 2, 2.
  for (std::size_t& count : start) sum += std::exchange(count, sum);
  GrowableBuffer<std::uint64_t> sorted;
  std::uint64_t* out = sorted.room(n);
  // Going forward through the list and advancing each position keeps equal numbers in order.
  for (std::size_t i = 0; i < n; ++i) out[start[sortKey(entries_[i])]++] = entries_[i];
  sorted.grow(n);
  entries_ = std::move(sorted);
}

}  // namespace converter
