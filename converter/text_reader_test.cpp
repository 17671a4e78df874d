/*
 * Runs fromText over short texts and compares the lines it returns, field by field, with those
 * expected. The texts come from a MemoryTextSource, which fails the test when asked again after
 * its end or failure, so each read also checks that the reader stops asking in time. The tests
 * vary how a text is cut, count the requests, make the source fail at a chosen request and read
 * one very long program.
 */
#include "converter/text_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/test_support.h"

namespace converter {
namespace {

using testing::Line;
using testing::linesOf;
using testing::MemoryTextSource;

// For sources whose failure, if any, must never be reached: a missing result fails the test but
// gives an empty list, so the remaining cases still run.
std::vector<Line> read(MemoryTextSource& source) {
  std::optional<LineList> lines = fromText(source);
  EXPECT_TRUE(lines.has_value());
  return lines ? linesOf(*lines) : std::vector<Line>{};
}

struct Case {
  const char* name;
  std::u32string text;
  std::vector<Line> expected;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all{
      {"empty text", U"", {}},
      {"letter first", U"REM\n10 A\n", {}},
      {"space first", U" 10 A\n", {}},
      {"tab first", U"\t10 A\n", {}},
      {"CR first", U"\r\n10 A\n", {}},
      {"LF first", U"\n10 A\n", {}},
      {"byte order mark first", U"\uFEFF10 A\n", {}},
      {"input order kept", U"30 C\n10 A\n10 B\n", {{30, {0x43}}, {10, {0x41}}, {10, {0x42}}}},
      {"empty line ends the program", U"10 A\n\n20 B\n", {{10, {0x41}}}},
      {"last line without line end kept", U"10 A\n20 B", {{10, {0x41}}, {20, {0x42}}}},
      {"only line without line end kept", U"10 A", {{10, {0x41}}}},
      {"CR at the end ends the program", U"10 A\n20 B\r", {{10, {0x41}}}},
      {"number at the end ends the program", U"10 A\n20", {{10, {0x41}}}},
      {"number and space at the end end the program", U"10 A\n20 ", {{10, {0x41}}}},
      {"last line with line end kept", U"10 A\n20 B\n", {{10, {0x41}}, {20, {0x42}}}},
      {"CR LF lines", U"10 A\r\n20 B\r\n", {{10, {0x41}}, {20, {0x42}}}},
      {"CR without LF ends the program", U"10 A\r\n20 B\rC\n30 D\n", {{10, {0x41}}}},
      {"malformed line ends the program", U"10 A\n20\tB\n30 C\n", {{10, {0x41}}}},
  };
  return all;
}

TEST(TextReader, ReadsTheWellFormedLinesAtTheStart) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    MemoryTextSource whole(c.text);
    EXPECT_EQ(read(whole), c.expected);
    MemoryTextSource byChar = MemoryTextSource::charByChar(c.text);
    EXPECT_EQ(read(byChar), c.expected) << "one character per piece";
    // Cuts strictly inside the text, so both pieces are non-empty; one of them parts the CR from
    // its LF.
    for (std::size_t cut = 1; cut < c.text.size(); ++cut) {
      MemoryTextSource twoPieces(c.text, {cut});
      EXPECT_EQ(read(twoPieces), c.expected) << "cut at " << cut;
    }
  }
}

TEST(TextReader, AsksNoFurtherThanTheEndOfTheProgram) {
  struct Ask {
    const char* name;
    std::u32string text;
    // One request per character examined, plus one if the end is reached: "10 A\n\n" is rejected
    // at its sixth character, while "10 A\n20 B\n" takes ten and then the end.
    int requests;  // in one-character pieces
  };
  const Ask asks[] = {
      {"empty text: once, for the end", U"", 1},
      {"nothing after an empty line's LF", U"10 A\n\n20 B\n", 6},
      {"once more after a final LF", U"10 A\n20 B\n", 11},
      {"nothing after the end of a last line without LF", U"10 A\n20 B", 10},
      {"nothing after the rejecting tab", U"10 A\n2\tB\n", 7},
  };
  for (const Ask& ask : asks) {
    MemoryTextSource source = MemoryTextSource::charByChar(ask.text);
    (void)read(source);
    EXPECT_EQ(source.requests(), ask.requests) << ask.name;
  }
  MemoryTextSource whole(U"10 A\n");
  (void)read(whole);
  EXPECT_EQ(whole.requests(), 2) << "the piece, then the end";
}

TEST(TextReader, GivesNoLinesWhenTheSourceFails) {
  // Two good lines in one-character pieces, the last with or without its LF; a failure at any
  // request up to the one that would report the end loses every line.
  for (const std::u32string text : {U"10 A\n20 B\n", U"10 A\n20 B"}) {
    for (int failAt = 1; failAt <= static_cast<int>(text.size()) + 1; ++failAt) {
      MemoryTextSource source = MemoryTextSource::charByChar(text, failAt);
      EXPECT_EQ(fromText(source), std::nullopt)
          << text.size() << " characters, failing at request " << failAt;
    }
  }
  // A failure after the rejecting character is never reached.
  MemoryTextSource late = MemoryTextSource::charByChar(U"10 A\nX", 7);
  EXPECT_EQ(read(late), (std::vector<Line>{{10, {0x41}}}));
}

TEST(TextReader, ReadsManyLinesWithoutLimit) {
  std::u32string text;
  for (int i = 0; i < 100000; ++i) text += U"1 A\n";
  // The pieces are "1", " A\n1", " ", "A" and then the remaining 399993 characters at once.
  MemoryTextSource source(text, {1, 5, 6, 7});
  EXPECT_EQ(read(source).size(), 100000u);
}

}  // namespace
}  // namespace converter
