#include "converter/line_list.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace converter {

LineList::LineList(std::initializer_list<CodeLine> lines) {
  for (const CodeLine& line : lines) append(line);
}

void LineList::append(std::int16_t lineNumber, std::span<const std::uint8_t> content) {
  dropPending();
  bytes_.append(content);
  commitPending(lineNumber);
}

void LineList::commitPending(std::int16_t lineNumber) {
  const std::size_t length = bytes_.size() - committed_;
  longestContent_ = std::max(longestContent_, length);
  entries_.push_back(Entry(committed_, length, lineNumber));
  committed_ = bytes_.size();
}

namespace {

// The line number as an index that orders like the signed value: -32768 gives 0.
std::size_t sortKey(std::int16_t lineNumber) {
  return static_cast<std::uint16_t>(lineNumber) ^ 0x8000u;
}

// Lists up to this size are merge-sorted; larger ones are counting-sorted, which is linear
// but touches a table of all 65536 line numbers.
constexpr std::size_t countingSortFrom = 1 << 16;

}  // namespace

void LineList::sortByLineNumber() {
  const std::size_t n = size();
  if (n < countingSortFrom) {
    std::stable_sort(entries_.data(), entries_.data() + n, [](const Entry& a, const Entry& b) {
      return a.lineNumber() < b.lineNumber();
    });
    return;
  }
  std::vector<std::size_t> start(1 << 16, 0);
  for (std::size_t i = 0; i < n; ++i) ++start[sortKey(entries_[i].lineNumber())];
  std::size_t sum = 0;
  for (std::size_t& count : start) sum += std::exchange(count, sum);
  GrowableBuffer<Entry> sorted;
  Entry* out = sorted.room(n);
  for (std::size_t i = 0; i < n; ++i) out[start[sortKey(entries_[i].lineNumber())]++] = entries_[i];
  sorted.grow(n);
  entries_ = std::move(sorted);
}

}  // namespace converter
