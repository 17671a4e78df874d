#include "converter/line_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "converter/test_support.h"

namespace converter {
namespace {

using testing::Line;
using testing::linesOf;
using testing::MemoryTextSource;

using namespace std::string_literals;

struct Parsed {
  std::optional<Line> line;  // none: rejected
  std::size_t taken;         // characters up to the position given back, when accepted
  bool operator==(const Parsed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Parsed& p) {
  if (!p.line) return out << "rejected";
  return out << *p.line << " taking " << p.taken;
}

Parsed parse(MemoryTextSource& source) {
  TextInput input(source);
  LineList lines;
  const ParseOutcome outcome = parseLine(input, lines);
  EXPECT_NE(outcome, ParseOutcome::sourceFailed);
  if (outcome == ParseOutcome::rejected) {
    EXPECT_TRUE(lines.empty());
    return {std::nullopt, 0};
  }
  EXPECT_EQ(lines.size(), 1u);
  return {linesOf(lines).front(), source.sent() - input.rest().size()};
}

Bytes ascii(std::string_view s) { return Bytes(s.begin(), s.end()); }

struct Case {
  std::u32string text;  // the whole input; its end is reported after it
  Parsed expected;
};

Parsed line(std::int16_t number, Bytes content, std::size_t taken) {
  return {Line{number, std::move(content)}, taken};
}
const Parsed rejected{std::nullopt, 0};

const std::vector<Case>& cases() {
  static const std::vector<Case> all{
      {U"10 PRINT 1\n", line(10, ascii("PRINT 1"), 11)},
      {U"10 A\r\n20 B\n", line(10, ascii("A"), 6)},
      {U"10  A\n", line(10, ascii(" A"), 6)},
      {U"10  \n", line(10, ascii(" "), 5)},
      {U"10 A\tB  \n", line(10, ascii("A\tB  "), 9)},
      {U"10 print\n", line(10, ascii("print"), 9)},
      {U"10 A\u2028B\n", line(10, {0x41, 0x8F, 0x42}, 7)},
      {U"10 A\u0085B\n", line(10, {0x41, 0x8F, 0x42}, 7)},
      {U"10 A\vB\n", line(10, {0x41, 0x0B, 0x42}, 7)},
      {U"10 A\fB\n", line(10, {0x41, 0x0C, 0x42}, 7)},
      {U"10 \U0001F600\n", line(10, {0x8F}, 5)},
      {U"10 \0\n"s, line(10, {0x00}, 5)},
      {U"10 \u30AC\n", line(10, {0xB6, 0xDE}, 5)},
      {U"0010 A\n", line(10, ascii("A"), 7)},
      {U"0 A\n", line(0, ascii("A"), 4)},
      {U"32767 A\n", line(32767, ascii("A"), 8)},
      {U"32768 A\n", line(-32768, ascii("A"), 8)},
      {U"65535 A\n", line(-1, ascii("A"), 8)},
      {U"65536 A\n", line(0, ascii("A"), 8)},
      {U"70000 A\n", line(4464, ascii("A"), 8)},
      {U"40000 A\n", line(-25536, ascii("A"), 8)},
      {U"100000 A\n", line(-31072, ascii("A"), 9)},
      {U"1000000 A\n", line(16960, ascii("A"), 10)},
      {U"000000000000000000000000000007 A\n", line(7, ascii("A"), 33)},
      {U"10 \n", rejected},
      {U"10 \r\n", rejected},
      {U"10\n", rejected},
      {U"10\tA\n", rejected},
      {U"10\u00A0A\n", rejected},
      {U"10\u3000A\n", rejected},
      {U"10A\n", rejected},
      {U" 10 A\n", rejected},
      {U"\n", rejected},
      {U"\r\n", rejected},
      {U"+10 A\n", rejected},
      {U"-10 A\n", rejected},
      {U"\uFF11\uFF10 A\n", rejected},
      {U"\u0661 A\n", rejected},
      {U"10 A\rB\n", rejected},
      {U"10 A\r\r\n", rejected},
      {U"10 A\r", rejected},
      {U"10 A", line(10, ascii("A"), 4)},
      {U"10  ", line(10, ascii(" "), 4)},
      {U"10 A\u30AC", line(10, {0x41, 0xB6, 0xDE}, 5)},
      {U"10 ", rejected},
      {U"10", rejected},
      {U"", rejected},
  };
  return all;
}

TEST(LineParser, ParsesTheLineForm) {
  for (const Case& c : cases()) {
    MemoryTextSource source(c.text);
    EXPECT_EQ(parse(source), c.expected) << "text of " << c.text.size() << " characters";
  }
}

// However the text is cut into pieces, the outcome is the same.
TEST(LineParser, GivesTheSameOutcomeInAnyPieces) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(::testing::Message()
                 << "case with " << c.text.size() << " characters, expecting " << c.expected);
    MemoryTextSource byChar = MemoryTextSource::charByChar(c.text);
    EXPECT_EQ(parse(byChar), c.expected) << "one character per piece";
    for (std::size_t cut = 1; cut < c.text.size(); ++cut) {
      MemoryTextSource twoPieces(c.text, {cut});
      EXPECT_EQ(parse(twoPieces), c.expected) << "cut at " << cut;
    }
  }
}

// With one character per piece, the number of requests tells which character decided.
TEST(LineParser, AsksOnlyForTheCharactersItNeeds) {
  struct Ask {
    std::u32string text;
    int requests;
  };
  const Ask asks[] = {
      {U"10 A\nMORE", 5},    // accepted at its LF without asking for more
      {U"10 A\r\nMORE", 6},  // the LF after the CR is needed, nothing after it
      {U"10 A\rB", 6},       // rejected by the B
      {U"10\tA\n", 3},       // rejected by the tab
      {U"X10 A\n", 1},       // rejected by the first character
      {U"10", 3},            // after the digits once more, to learn of the end
      {U"10 A", 5},          // accepted at the end after the statement
      {U"10 A\r", 6},        // rejected by the end after the CR
  };
  for (const Ask& ask : asks) {
    MemoryTextSource source = MemoryTextSource::charByChar(ask.text);
    (void)parse(source);
    EXPECT_EQ(source.requests(), ask.requests) << ask.text.size() << " characters";
  }
}

TEST(LineParser, PassesASourceFailureOnWithoutALine) {
  // Failing at each request of "10 A\r\n" in one-character pieces: every request comes
  // before the line is complete.
  for (int failAt = 1; failAt <= 6; ++failAt) {
    MemoryTextSource source = MemoryTextSource::charByChar(U"10 A\r\n", failAt);
    TextInput input(source);
    LineList lines;
    EXPECT_EQ(parseLine(input, lines), ParseOutcome::sourceFailed) << failAt;
    EXPECT_TRUE(lines.empty());
  }
}

// A statement spread over many pieces is joined once; the codes of each piece are added as
// it arrives.
TEST(LineParser, ReadsALongStatementOverManyPieces) {
  std::u32string text = U"5 ";
  std::vector<std::size_t> cuts;
  Bytes expected;
  for (int i = 0; i < 20000; ++i) {
    text += (i % 2) ? U'\u30AC' : U'A';
    const Bytes codes = (i % 2) ? Bytes{0xB6, 0xDE} : Bytes{0x41};
    expected.insert(expected.end(), codes.begin(), codes.end());
    cuts.push_back(text.size());
  }
  text += U'\n';
  MemoryTextSource source(text, cuts);
  EXPECT_EQ(parse(source), line(5, expected, text.size()));
}

}  // namespace
}  // namespace converter
