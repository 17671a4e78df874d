/*
 * Checks that a CodeLine keeps its number and bytes unchanged and that comparison uses the number
 * alone. Where two compared lines share a number, their contents differ, so a comparison that
 * began to look at contents would fail here. The last two tests build on this: ties must resolve
 * to a fixed argument, and a stable sort must keep tied lines in their given order.
 */
#include "converter/code_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace converter {
namespace {

TEST(CodeLine, HoldsExactlyWhatItWasBuiltFrom) {
  // Zero bytes at both ends would be lost if the content were handled as a terminated string or
  // trimmed.
  const Bytes content{0x00, 0x41, 0xFF, 0x00};
  const CodeLine line(-32768, content);
  EXPECT_EQ(line.lineNumber(), -32768);
  EXPECT_EQ(line.content(), content);

  const CodeLine empty(0, {});
  EXPECT_EQ(empty.lineNumber(), 0);
  EXPECT_TRUE(empty.content().empty());

  // 300 bytes is more than the length byte of an image record can describe; the class itself sets
  // no limit.
  const CodeLine longer(1, Bytes(300, 0x41));
  EXPECT_EQ(longer.content().size(), 300u);
}

TEST(CodeLine, EqualityAndOrderLookAtTheNumberAlone) {
  const CodeLine a(10, {0x41});
  const CodeLine b(10, {0x42, 0x43});
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  EXPECT_EQ(compare(a, b), std::strong_ordering::equal);
  EXPECT_FALSE(a < b);
  EXPECT_TRUE(a <= b);
  EXPECT_FALSE(a > b);
  EXPECT_TRUE(a >= b);
  EXPECT_TRUE(CodeLine(0, {}) == CodeLine(0, {0x41}));
}

TEST(CodeLine, ComparesSignedNumbers) {
  struct Case {
    std::int16_t a, b;
    std::strong_ordering expected;
  };
  // Unsigned comparison would put -1 above 0, and a difference cut to 16 bits would turn 32767 -
  // (-32768) = 65535 into -1.
  const Case cases[] = {
      {20, 10, std::strong_ordering::greater},
      {-1, 0, std::strong_ordering::less},
      {32767, -32768, std::strong_ordering::greater},
      {-32768, -32767, std::strong_ordering::less},
      {5, 5, std::strong_ordering::equal},
  };
  for (const Case& c : cases) {
    const CodeLine a(c.a, {0x41}), b(c.b, {});
    SCOPED_TRACE(::testing::Message() << c.a << " vs " << c.b);
    EXPECT_EQ(compare(a, b), c.expected);
    EXPECT_EQ(a < b, c.expected < 0);
    EXPECT_EQ(a <= b, c.expected <= 0);
    EXPECT_EQ(a > b, c.expected > 0);
    EXPECT_EQ(a >= b, c.expected >= 0);
    EXPECT_EQ(a == b, c.expected == 0);
    EXPECT_EQ(a != b, c.expected != 0);
  }
}

TEST(CodeLine, MaxGivesTheSecondAndMinTheFirstOnATie) {
  const CodeLine first(10, {0x41});
  const CodeLine second(10, {0x42, 0x43});
  // Addresses are compared because == holds between the two lines and could not tell which one
  // came back.
  EXPECT_EQ(&max(first, second), &second);
  EXPECT_EQ(&min(first, second), &first);

  const CodeLine twenty(20, {0x41});
  const CodeLine ten(10, {0x42});
  EXPECT_EQ(&max(twenty, ten), &twenty);
  EXPECT_EQ(&min(twenty, ten), &ten);
  EXPECT_EQ(&max(ten, twenty), &twenty);
  EXPECT_EQ(&min(ten, twenty), &ten);
}

TEST(CodeLine, StableSortByCompareKeepsTheOrderOfEqualNumbers) {
  std::vector<CodeLine> lines{{10, {0x41}}, {5, {}}, {10, {0x43}}, {-3, {}}};
  std::stable_sort(lines.begin(), lines.end(),
                   [](const CodeLine& a, const CodeLine& b) { return compare(a, b) < 0; });
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].lineNumber(), -3);
  EXPECT_EQ(lines[1].lineNumber(), 5);
  // Only the contents tell the two lines numbered 10 apart.
  EXPECT_EQ(lines[2].content(), Bytes{0x41});
  EXPECT_EQ(lines[3].content(), Bytes{0x43});
}

}  // namespace
}  // namespace converter
