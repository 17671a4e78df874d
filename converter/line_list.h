#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "converter/code_line.h"
#include "converter/growable_buffer.h"

namespace converter {

// An ordered list of program lines, held compactly: the contents back to back in one byte
// buffer, and per line one 16-byte entry with its number and where its content lies; no
// allocation per line. This is the list that the readers build and the writers take; element
// i reads as a line number and a view of its content, or as a CodeLine copy.
class LineList {
 public:
  LineList() = default;
  LineList(std::initializer_list<CodeLine> lines);

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  std::int16_t lineNumber(std::size_t i) const { return entries_[i].lineNumber(); }
  // A view of line i's content, valid until the list is next changed.
  std::span<const std::uint8_t> content(std::size_t i) const {
    return {bytes_.data() + entries_[i].begin, entries_[i].length()};
  }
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
      if (i + readAhead < size()) __builtin_prefetch(bytes_.data() + entries_[i + readAhead].begin);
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
  // One line: the offset of its content in bytes_, then its length (up to 2^48) and its
  // number packed in one word.
  struct Entry {
    std::uint64_t begin;
    std::uint64_t lengthAndNumber;

    Entry(std::size_t begin, std::size_t length, std::int16_t lineNumber)
        : begin(begin),
          lengthAndNumber(static_cast<std::uint64_t>(length) << 16 |
                          static_cast<std::uint16_t>(lineNumber)) {}
    std::size_t length() const { return static_cast<std::size_t>(lengthAndNumber >> 16); }
    std::int16_t lineNumber() const { return static_cast<std::int16_t>(lengthAndNumber & 0xFFFF); }
  };
  static_assert(sizeof(Entry) == 16);

  GrowableBuffer<std::uint8_t> bytes_;  // committed contents in append order, then a pending one
  GrowableBuffer<Entry> entries_;       // in list order
  std::size_t committed_ = 0;           // end of the committed contents in bytes_
  std::size_t longestContent_ = 0;
};

}  // namespace converter
