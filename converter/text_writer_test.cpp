#include "converter/text_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "converter/charset.h"
#include "converter/test_support.h"
#include "converter/text_reader.h"

namespace converter {
namespace {

using testing::Line;
using testing::linesOf;
using testing::listOf;
using testing::MemoryTextSink;
using testing::MemoryTextSource;
using testing::repeat;

std::u32string textOf(const std::vector<Line>& lines) {
  MemoryTextSink sink;
  toText(listOf(lines), sink);
  return sink.text;
}

TEST(TextWriter, WritesNumberSpaceStatementAndLineFeed) {
  struct Case {
    const char* name;
    std::vector<Line> lines;
    std::u32string text;
  };
  const Case cases[] = {
      {"no lines, no text", {}, U""},
      {"empty content", {{10, {}}}, U"10 \n"},
      {"line 0", {{0, {0x41}}}, U"0 A\n"},
      {"line 32767", {{32767, {0x41}}}, U"32767 A\n"},
      {"line -1", {{-1, {0x41}}}, U"-1 A\n"},
      {"line -32768", {{-32768, {0x41}}}, U"-32768 A\n"},
      {"list order, equal numbers",
       {{20, {0x42}}, {10, {0x41}}, {20, {0x43}}},
       U"20 B\n10 A\n20 C\n"},
      {"leading spaces kept", {{10, {0x20, 0x20}}}, U"10   \n"},
      {"control codes as full blocks", {{10, {0x41, 0x0A, 0x42, 0x0D}}}, U"10 A\u2588B\u2588\n"},
      {"one character per code",
       {{1, {0xB6, 0xDE, 0x90, 0xA5, 0x8F, 0xFF}}},
       U"1 \u30AB\u309B\u30FB\u30FB\u2588\u2588\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(textOf(c.lines), c.text) << c.name;
}

TEST(TextWriter, WritesLongContentsWholeAcrossPieces) {
  const Bytes content = repeat(0x41, 50000);
  MemoryTextSink sink;
  toText(listOf({{7, content}, {8, {0x42}}}), sink);
  // The text has 50007 characters, more than the writer's buffer of 8192 can hand over in one put.
  EXPECT_GT(sink.pieces, 1u) << "handed over while produced";
  EXPECT_EQ(sink.text, U"7 " + std::u32string(50000, U'A') + U"\n8 B\n");
}

// A first line of k characters puts the second line's "-32768 " at position k of the
// 8192-character piece: whole inside it (k up to 8185), across its end (8186 to 8191) or
// right at the start of the next (8192).
TEST(TextWriter, WritesTheLongestNumberAtEveryPlaceNearThePieceEnd) {
  for (std::size_t k = 8176; k <= 8192; ++k) {
    const std::u32string first = U"-32768 " + std::u32string(k - 8, U'A') + U"\n";
    ASSERT_EQ(first.size(), k);
    EXPECT_EQ(textOf({{-32768, repeat(0x41, k - 8)}, {-32768, {0x42}}}), first + U"-32768 B\n")
        << "first line of " << k << " characters";
  }
}

TEST(TextWriter, StopsWhenTheSinkStops) {
  // The sink takes the first 8192 characters and refuses the next piece; pieces counts accepted
  // ones only, so it stays 1.
  MemoryTextSink sink(1);
  toText(listOf({{7, repeat(0x41, 50000)}}), sink);
  EXPECT_EQ(sink.pieces, 1u);
  EXPECT_LT(sink.text.size(), 50000u);
}

// What a written text reads back as, with or without its final line feed: the lines up to
// the first one with a negative number or an empty content, their codes as the character set
// maps them there and back.
TEST(TextWriter, ReadsBackAsTheSameLinesWhereTheCodesComeBack) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<Line> lines(random() % 6);
    for (Line& line : lines) {
      line.number =
          static_cast<std::int16_t>(random() % 8 == 0 ? -int(random() % 100) : random() % 32768);
      line.content.resize(random() % 8 == 0 ? 0 : 1 + random() % 20);
      for (std::uint8_t& code : line.content) code = static_cast<std::uint8_t>(random());
    }
    std::vector<Line> expected;
    for (const Line& line : lines) {
      if (line.number < 0 || line.content.empty()) break;
      Line back{line.number, {}};
      for (std::uint8_t code : line.content) {
        const bool noCharacter = code < 0x20 || code == 0x7F || code >= 0xE0;
        back.content.push_back(code == 0x90 ? 0xA5 : noCharacter ? 0x8F : code);
      }
      expected.push_back(back);
    }
    const std::u32string text = textOf(lines);
    MemoryTextSource source(text);
    std::optional<LineList> read = fromText(source);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(linesOf(*read), expected) << "round " << round;
    if (text.empty()) continue;
    MemoryTextSource unended(text.substr(0, text.size() - 1));
    read = fromText(unended);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(linesOf(*read), expected) << "round " << round << ", no final line feed";
  }
}

}  // namespace
}  // namespace converter
