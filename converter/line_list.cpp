#include "converter/line_list.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace converter {

LineList::LineList(std::initializer_list<CodeLine> lines) {
  for (const CodeLine& line : lines) append(line);
}

std::span<const std::uint8_t> LineList::content(std::size_t i) const {
  const std::size_t s = slot(i);
  const std::size_t begin = s == 0 ? 0 : ends_[s - 1];
  return {bytes_.data() + begin, ends_[s] - begin};
}

void LineList::append(std::int16_t lineNumber, std::span<const std::uint8_t> content) {
  dropPending();
  bytes_.append(content);
  commitPending(lineNumber);
}

void LineList::commitPending(std::int16_t lineNumber) {
  if (!order_.empty()) order_.push_back(numbers_.size());
  const std::size_t length = bytes_.size() - contentEnd();
  if (length > longestContent_) longestContent_ = length;
  numbers_.push_back(lineNumber);
  ends_.push_back(bytes_.size());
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
  GrowableBuffer<std::size_t> sorted;
  std::size_t* out = sorted.room(n);
  if (n < countingSortFrom) {
    for (std::size_t i = 0; i < n; ++i) out[i] = slot(i);
    std::stable_sort(out, out + n,
                     [this](std::size_t a, std::size_t b) { return numbers_[a] < numbers_[b]; });
  } else {
    std::vector<std::size_t> start(1 << 16, 0);
    for (std::size_t i = 0; i < n; ++i) ++start[sortKey(lineNumber(i))];
    std::size_t sum = 0;
    for (std::size_t& count : start) sum += std::exchange(count, sum);
    for (std::size_t i = 0; i < n; ++i) out[start[sortKey(lineNumber(i))]++] = slot(i);
  }
  sorted.grow(n);
  order_ = std::move(sorted);
}

}  // namespace converter
