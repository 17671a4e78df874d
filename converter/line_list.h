#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "converter/code_line.h"
#include "converter/growable_buffer.h"

namespace converter {

// An ordered list of program lines, held compactly: the contents back to back in one byte
// buffer, with a line number and an end offset per line, and no allocation per line. This is
// the list that the readers build and the writers take; element i reads as a line number and
// a view of its content, or as a CodeLine copy.
class LineList {
 public:
  LineList() = default;
  LineList(std::initializer_list<CodeLine> lines);

  std::size_t size() const { return numbers_.size(); }
  bool empty() const { return numbers_.empty(); }

  std::int16_t lineNumber(std::size_t i) const { return numbers_[slot(i)]; }
  // A view of line i's content, valid until the list is next changed.
  std::span<const std::uint8_t> content(std::size_t i) const;
  // A copy of line i as a value of its own.
  CodeLine line(std::size_t i) const {
    return {lineNumber(i), Bytes(content(i).begin(), content(i).end())};
  }

  // The length of the longest content in the list; 0 for no lines.
  std::size_t longestContent() const { return longestContent_; }

  // Calls visit(lineNumber, content) for each line in list order while visit returns true;
  // gives false when visit stopped it. Reads ahead in memory, as a sort scatters the lines
  // over their storage.
  template <class Visit>
  bool forEach(Visit&& visit) const {
    for (std::size_t i = 0; i < size(); ++i) {
      if (!order_.empty()) readAhead(i);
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
  void dropPending() { bytes_.truncate(contentEnd()); }

  // Reorders the lines into ascending order of their signed line numbers; lines with equal
  // numbers keep their order. No line is dropped, merged or changed.
  void sortByLineNumber();

 private:
  std::size_t slot(std::size_t i) const { return order_.empty() ? i : order_[i]; }
  std::size_t contentEnd() const { return ends_.empty() ? 0 : ends_[ends_.size() - 1]; }
  // Asks the processor to fetch what lines a little after line i will need: their entries,
  // then, once those have arrived, their contents.
  void readAhead(std::size_t i) const {
    constexpr std::size_t distance = 16;
    if (i + 2 * distance < size()) {
      const std::size_t s = order_[i + 2 * distance];
      __builtin_prefetch(&numbers_[s]);
      __builtin_prefetch(&ends_[s]);
      if (s != 0) __builtin_prefetch(&ends_[s - 1]);
    }
    if (i + distance < size()) __builtin_prefetch(content(i + distance).data());
  }

  GrowableBuffer<std::uint8_t> bytes_;    // contents in append order, then a pending one
  GrowableBuffer<std::int16_t> numbers_;  // line numbers in append order
  GrowableBuffer<std::size_t> ends_;      // end offset of each content in bytes_
  GrowableBuffer<std::size_t> order_;     // append indices in list order; empty: as appended
  std::size_t longestContent_ = 0;
};

}  // namespace converter
