#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "converter/code_line.h"
#include "converter/growable_buffer.h"

namespace converter {

// An ordered list of program lines, held compactly, with no allocation per line: the
// contents back to back in one byte buffer, each followed by its length, and per line one
// 8-byte entry with its number and where its content ends. This is the list that the readers
// build and the writers take; element i reads as a line number and a view of its content, or
// as a CodeLine copy.
class LineList {
 public:
  LineList() = default;
  LineList(std::initializer_list<CodeLine> lines);

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  std::int16_t lineNumber(std::size_t i) const {
    return static_cast<std::int16_t>(entries_[i] & 0xFFFF);
  }
  // A view of line i's content, valid until the list is next changed.
  std::span<const std::uint8_t> content(std::size_t i) const;
  // A copy of line i as a value of its own.
  CodeLine line(std::size_t i) const {
    return {lineNumber(i), Bytes(content(i).begin(), content(i).end())};
  }

  // The length of the longest content in the list; 0 for no lines.
  std::size_t longestContent() const { return longestContent_; }

  // Calls visit(lineNumber, content) for each line in list order while visit returns true;
  // gives false when visit stopped it. Reads the contents ahead, as a sort scatters them over
  // their storage.
  template <class Visit>
  bool forEach(Visit&& visit) const {
    constexpr std::size_t readAhead = 8;
    for (std::size_t i = 0; i < size(); ++i) {
      if (i + readAhead < size()) {
        // The two cache lines before the end of the record: most contents lie within them.
        const std::uint8_t* end = bytes_.data() + recordEnd(entries_[i + readAhead]);
        __builtin_prefetch(end - 1);
        __builtin_prefetch(end - 64);
      }
      if (!visit(lineNumber(i), content(i))) return false;
    }
    return true;
  }

  // Appends a line after the last one.
  void append(std::int16_t lineNumber, std::span<const std::uint8_t> content);
  void append(const CodeLine& line) { append(line.lineNumber(), line.content()); }

  // Builds the next line's content in place, piece by piece: codes go into the room that
  // pendingRoom gives and count once taken with pendingGrow; commitPending then appends the
  // line, dropPending forgets the codes. Only the last pending content can be built at a time.
  std::uint8_t* pendingRoom(std::size_t n) { return bytes_.room(n); }
  void pendingGrow(std::size_t n) { bytes_.grow(n); }
  void pendingPush(std::uint8_t code) { bytes_.push_back(code); }
  void commitPending(std::int16_t lineNumber);
  void dropPending() { bytes_.truncate(committed_); }

  // Reorders the lines into ascending order of their signed line numbers; lines with equal
  // numbers keep their order. No line is dropped, merged or changed.
  void sortByLineNumber();

 private:
  // Each content in bytes_ is followed by its length: one byte below 0xFF, otherwise eight
  // bytes (little-endian) and then 0xFF. An entry holds the offset just past that length
  // (up to 2^48) above the line number's 16 bits.
  static constexpr std::uint8_t longLength = 0xFF;
  static constexpr std::size_t longLengthSize = 8;
  static std::size_t recordEnd(std::uint64_t entry) {
    return static_cast<std::size_t>(entry >> 16);
  }

  GrowableBuffer<std::uint8_t> bytes_;  // committed contents with their lengths, then a pending one
  GrowableBuffer<std::uint64_t> entries_;  // in list order
  std::size_t committed_ = 0;              // end of the committed records in bytes_
  std::size_t longestContent_ = 0;
};

}  // namespace converter
