/*
 * Checks the writer byte by byte against images spelled out by hand. Most tests build a LineList
 * with listOf, run it through toBinary into a MemoryByteSink and inspect the collected bytes;
 * putLine and the two find functions are also called directly. Sizes are worked out here from the
 * record layout, not taken from the writer, so a change of the layout has to be made in these
 * tests as well.
 */
#include "converter/image_writer.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "converter/test_support.h"

namespace converter {
namespace {

using testing::Line;
using testing::listOf;
using testing::MemoryByteSink;
using testing::repeat;

// Uses EXPECT because ASSERT works only in functions that return void; after a failure the caller
// still gets the bytes written so far.
Bytes imageOf(const std::vector<Line>& lines) {
  MemoryByteSink sink;
  EXPECT_EQ(toBinary(listOf(lines), sink), std::nullopt);
  return sink.bytes;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(ImageWriter, WritesRecordsThenFillsTo1024Bytes) {
  struct Case {
    const char* name;
    std::vector<Line> lines;
    Bytes records;
  };
  // The expected bytes stop before the fill, which the loop adds. Numbers are stored low byte
  // first, so 300 = 0x012C gives 0x2C 0x01. The content 0x00 0xFF 0x00 has three codes, so its
  // length byte is 4 and two 0x00 follow it, the pad and the terminator.
  const Case cases[] = {
      {"no lines", {}, {}},
      {"odd content gets a pad byte", {{10, {0x41}}}, {0x0A, 0x00, 0x02, 0x41, 0x00, 0x00}},
      {"even content has none", {{10, {0x41, 0x42}}}, {0x0A, 0x00, 0x02, 0x41, 0x42, 0x00}},
      {"empty content", {{300, {}}}, {0x2C, 0x01, 0x00, 0x00}},
      {"line -1", {{-1, {}}}, {0xFF, 0xFF, 0x00, 0x00}},
      {"line -32768", {{-32768, {}}}, {0x00, 0x80, 0x00, 0x00}},
      {"line 32767", {{32767, {}}}, {0xFF, 0x7F, 0x00, 0x00}},
      {"line 0 like any other", {{0, {0x41}}}, {0x00, 0x00, 0x02, 0x41, 0x00, 0x00}},
      {"list order, equal numbers twice",
       {{20, {0x41}}, {10, {}}, {10, {0x42}}},
       {0x14, 0x00, 0x02, 0x41, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x02, 0x42, 0x00,
        0x00}},
      {"content bytes unchanged, trailing 0x00 too",
       {{1, {0x00, 0xFF, 0x00}}},
       {0x01, 0x00, 0x04, 0x00, 0xFF, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes image = imageOf(c.lines);
    // Has to be an ASSERT: the next line takes a slice of the image, which must not run past its
    // end.
    ASSERT_EQ(image.size(), 1024u);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + c.records.size()), c.records);
    EXPECT_EQ(image, concat({c.records, repeat(0x00, 1024 - c.records.size())}));
  }
}

TEST(ImageWriter, RecordsOfTheLongestContents) {
  // Both lengths give 3 + 254 + 1 = 258 bytes, since 253 is padded to 254. The bytes after the
  // content are therefore two 0x00 for 253 and one for 254.
  for (std::size_t n : {253u, 254u}) {
    MemoryByteSink sink;
    EXPECT_EQ(putLine(7, repeat(0x41, n), sink), 258u);
    ASSERT_EQ(sink.bytes.size(), 258u);
    EXPECT_EQ(sink.bytes[2], 254);
    EXPECT_EQ(sink.bytes[3 + n - 1], 0x41);
    EXPECT_EQ(Bytes(sink.bytes.begin() + 3 + n, sink.bytes.end()), repeat(0x00, 258 - 3 - n));
  }
}

TEST(ImageWriter, FillDependsOnTheTotalSize) {
  struct Case {
    std::vector<std::size_t> contentLengths;
    std::size_t imageSize;
  };
  // A content of 252 makes a record of 256 bytes, four of which are exactly 1024. With 250 in the
  // last place the sum is 3 * 256 + 254 = 1022.
  const Case cases[] = {
      {{252, 252, 252, 252}, 1024},       // records fill the image exactly: no fill
      {{252, 252, 252, 252, 252}, 1280},  // past 1024: nothing cut, no fill
      {{252, 252, 252, 250}, 1024},       // 1022 bytes of records, a fill of 2
  };
  for (const Case& c : cases) {
    std::vector<Line> lines;
    std::size_t records = 0;
    for (std::size_t n : c.contentLengths) {
      lines.push_back({1, repeat(0x41, n)});
      // The content, its pad byte if the length is odd, and 4 bytes for number, length and
      // terminator.
      records += n + n % 2 + 4;
    }
    const Bytes image = imageOf(lines);
    EXPECT_EQ(image.size(), c.imageSize);
    EXPECT_EQ(Bytes(image.begin() + records, image.end()), repeat(0x00, c.imageSize - records));
  }
}

// Many records, summed in 8 or 16 bits, would wrap below 1024 and wrongly add a fill.
TEST(ImageWriter, SumsTheRecordSizesWithoutWrapping) {
  std::vector<Line> lines(300, Line{1, repeat(0x41, 252)});
  EXPECT_EQ(imageOf(lines).size(), 300u * 256u);
}

TEST(ImageWriter, HandsEachRecordOverWhileProducing) {
  // A sink that stops after the first piece has the first record and nothing else.
  MemoryByteSink sink(1);
  // A stopped sink is not reported: the result is the same as for a complete image.
  EXPECT_EQ(toBinary(listOf({{10, {0x41}}, {20, {0x42}}}), sink), std::nullopt);
  // The whole record is there after a single piece; had putLine sent it in parts, the sink would
  // hold only the first part.
  EXPECT_EQ(sink.bytes, (Bytes{0x0A, 0x00, 0x02, 0x41, 0x00, 0x00}));
}

TEST(ImageWriter, RefusesContentsLongerThanARecordCanHold) {
  MemoryByteSink lineSink;
  EXPECT_EQ(putLine(1, repeat(0x41, 255), lineSink), 0u);
  EXPECT_TRUE(lineSink.bytes.empty());

  const LineList lines = listOf({{10, {0x41}}, {20, repeat(0x41, 255)}, {30, repeat(0x41, 300)}});
  EXPECT_EQ(findOverlongLine(lines), (OverlongLine{20, 255}));
  MemoryByteSink sink;
  EXPECT_EQ(toBinary(lines, sink), (OverlongLine{20, 255}));
  EXPECT_TRUE(sink.bytes.empty()) << "nothing may be written before the check";
  // 254 is the longest content that is still accepted.
  EXPECT_EQ(findOverlongLine(listOf({{1, repeat(0x41, 254)}})), std::nullopt);
}

// A line numbered 0 would end the program where it stands, and a content of more than 254
// codes has no record; the first such line in list order is the one given.
TEST(ImageWriter, FindsTheFirstLineAnImageCannotStore) {
  using Fault = UnstorableLine::Fault;
  struct Case {
    const char* name;
    std::vector<Line> lines;
    std::optional<UnstorableLine> expected;
  };
  const Case cases[] = {
      {"no lines", {}, std::nullopt},
      {"every number but 0, contents up to 254",
       {{-32768, {0x41}}, {-1, {}}, {1, repeat(0x41, 254)}, {32767, {0x42}}},
       std::nullopt},
      {"line 0",
       {{-5, {0x41}}, {0, {0x42}}, {10, {0x43}}},
       UnstorableLine{Fault::numberedZero, 0, 1}},
      {"line 0, empty content", {{0, {}}}, UnstorableLine{Fault::numberedZero, 0, 0}},
      {"too long before line 0",
       {{-1, repeat(0x41, 300)}, {0, {0x42}}},
       UnstorableLine{Fault::tooLong, -1, 300}},
      {"line 0 before too long",
       {{0, {0x42}}, {5, repeat(0x41, 255)}},
       UnstorableLine{Fault::numberedZero, 0, 1}},
      {"line 0 too long", {{0, repeat(0x41, 255)}}, UnstorableLine{Fault::tooLong, 0, 255}},
      {"too long after the first line",
       {{3, {0x41}}, {4, repeat(0x41, 255)}, {5, repeat(0x41, 300)}},
       UnstorableLine{Fault::tooLong, 4, 255}},
  };
  for (const Case& c : cases) EXPECT_EQ(findUnstorableLine(listOf(c.lines)), c.expected) << c.name;
}

}  // namespace
}  // namespace converter
