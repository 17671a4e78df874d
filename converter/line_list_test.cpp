/*
 * Tests the compact line list by comparing what it reads back with plain vectors of lines. It
 * covers appending, building a content in place, both ways of storing a length, and sorting, where
 * std::stable_sort on the vector gives the expected order.
 */
#include "converter/line_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "converter/test_support.h"

namespace converter {
namespace {

using testing::Line;
using testing::linesOf;
using testing::listOf;

TEST(LineList, KeepsLinesInAppendOrder) {
  LineList list{CodeLine(30, {0x41}), CodeLine(10, {}), CodeLine(10, {0x00, 0x42})};
  list.append(-5, Bytes{0xFF});
  EXPECT_EQ(linesOf(list),
            (std::vector<Line>{{30, {0x41}}, {10, {}}, {10, {0x00, 0x42}}, {-5, {0xFF}}}));
  EXPECT_EQ(list.line(2).content(), (Bytes{0x00, 0x42}));
}

// Contents from empty to longer than any record, around the lengths stored in one byte.
TEST(LineList, KeepsContentsOfAnyLength) {
  std::vector<Line> lines;
  for (std::size_t length : {0u, 1u, 254u, 255u, 256u, 70000u, 0u}) {
    Bytes content(length);
    // Contents contain 0xFF themselves, such as the first byte at length 255, so a content byte
    // taken for the length marker would show up.
    for (std::size_t k = 0; k < length; ++k) content[k] = static_cast<std::uint8_t>(k * 7 + length);
    // The length doubles as the line number, and 70000 narrows to 4464. The sort below therefore
    // just moves the last, empty line up behind the first one.
    lines.push_back({static_cast<std::int16_t>(length), content});
  }
  LineList list = listOf(lines);
  EXPECT_EQ(linesOf(list), lines);
  EXPECT_EQ(list.longestContent(), 70000u);
  list.sortByLineNumber();
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& a, const Line& b) { return a.number < b.number; });
  EXPECT_EQ(linesOf(list), lines);
}

TEST(LineList, BuildsAPendingContentInPlaceOrForgetsIt) {
  LineList list;
  list.pendingPush(0x41);
  list.dropPending();
  std::uint8_t* room = list.pendingRoom(3);
  room[0] = 0x42;
  room[1] = 0x43;
  // Takes two of the three bytes of room, so the 0x44 pushed next must land directly after 0x43.
  list.pendingGrow(2);
  list.pendingPush(0x44);
  list.commitPending(7);
  list.pendingPush(0x45);
  list.append(8, Bytes{0x46});  // a pending content is dropped by a whole append
  EXPECT_EQ(linesOf(list), (std::vector<Line>{{7, {0x42, 0x43, 0x44}}, {8, {0x46}}}));
}

// The sort must give exactly what a stable sort by number gives: on small lists and on lists
// large enough for the counting sort, with many ties and the extremes of the range.
TEST(LineList, SortsStablyBySignedNumber) {
  // The fixed seed gives the same generator sequence on every run, so a failure can be repeated.
  std::mt19937 random(1);
  for (std::size_t size : {0u, 1u, 2u, 100u, 70000u, 200000u}) {
    std::vector<Line> lines;
    std::uniform_int_distribution<int> number(-32768, 32767), few(-3, 3);
    for (std::size_t i = 0; i < size; ++i) {
      // Every third line gets one of seven numbers from -3 to 3, which makes long runs of ties. Of
      // the other multiples of 7, odd ones get -32768 and even ones 32767.
      const int n = i % 3 == 0   ? few(random)
                    : i % 7 == 0 ? (i % 2 ? -32768 : 32767)
                                 : number(random);
      // The varying length and fill byte tell many tied lines apart, so a swap among them is
      // noticed.
      lines.push_back({static_cast<std::int16_t>(n), Bytes(i % 5, static_cast<std::uint8_t>(i))});
    }
    LineList list = listOf(lines);
    list.sortByLineNumber();
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.number < b.number; });
    EXPECT_EQ(linesOf(list), lines) << size << " lines";
  }
}

TEST(LineList, AppendsAfterASortAtTheEnd) {
  LineList list{CodeLine(20, {0x41}), CodeLine(10, {0x42})};
  list.sortByLineNumber();
  // After the sort the entries no longer follow the order of the stored bytes, yet a new line must
  // still come last and leave the others readable.
  list.append(5, Bytes{0x43});
  EXPECT_EQ(linesOf(list), (std::vector<Line>{{10, {0x42}}, {20, {0x41}}, {5, {0x43}}}));
  list.sortByLineNumber();
  EXPECT_EQ(linesOf(list), (std::vector<Line>{{5, {0x43}}, {10, {0x42}}, {20, {0x41}}}));
}

TEST(LineList, CopiesAreIndependent) {
  LineList list{CodeLine(1, {0x41})};
  LineList copy = list;
  // Changes the original after the copy was made; the copy must still hold its single line.
  list.append(2, Bytes{0x42});
  EXPECT_EQ(linesOf(copy), (std::vector<Line>{{1, {0x41}}}));
  EXPECT_EQ(list.size(), 2u);
}

}  // namespace
}  // namespace converter
