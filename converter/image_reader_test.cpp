/*
 * Feeds byte images to fromBinary and compares the lines or the failure message with what is
 * expected. cases() builds a table of inputs, and readInPieces hands each one over from a fresh
 * in-memory source in pieces of a chosen size, so that a mistake at a piece boundary shows. One
 * test reads back what toBinary wrote. The last two count the requests to the source, because
 * asking for too much would not show in the lines.
 */
#include "converter/image_reader.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

#include "converter/image_writer.h"
#include "converter/test_support.h"

namespace converter {
namespace {

using testing::Line;
using testing::linesOf;
using testing::listOf;
using testing::MemoryByteSource;
using testing::repeat;

// A ReadResult in comparable form: the failure message or the lines.
using Outcome = std::variant<std::string_view, std::vector<Line>>;

// The failure message is handed out as a view, so its text has to outlive the local result.
Outcome read(ByteSource& source) {
  ReadResult result = fromBinary(source);
  if (auto* failure = std::get_if<ReadFailure>(&result)) return failure->message;
  return linesOf(std::get<LineList>(result));
}

Outcome readInPieces(const Bytes& bytes, std::size_t pieceSize) {
  MemoryByteSource source(bytes, pieceSize);
  return read(source);
}

// The length byte 4 counts the 0x00 that pads three codes to an even length; the last 0x00 is the
// terminator, outside that length.
const Bytes record10{0x0A, 0x00, 0x04, 0x41, 0x42, 0x43, 0x00, 0x00};  // line 10, "ABC"

struct Case {
  const char* name;
  Bytes bytes;
  Outcome expected;
};

std::vector<Case> cases() {
  std::vector<Case> all;
  // The record of line 10 cut after each of its bytes.
  for (std::size_t k = 0; k <= record10.size(); ++k) {
    Outcome expected = k == 0  ? Outcome(std::vector<Line>{})
                       : k < 8 ? Outcome(notEnoughBytes)
                               : Outcome(std::vector<Line>{{10, {0x41, 0x42, 0x43}}});
    // These cases share one name; the byte count in the trace tells them apart.
    all.push_back({"cut record", Bytes(record10.begin(), record10.begin() + k), expected});
  }
  auto with = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<Line> justLine10{{10, {0x41, 0x42, 0x43}}};
  all.insert(
      all.end(),
      {
          {"next number cut after one byte", with(record10, {0x00}), notEnoughBytes},
          {"zero number after a record", with(record10, {0x00, 0x00}), justLine10},
          {"bad terminator at the end",
           {0x0A, 0x00, 0x04, 0x41, 0x42, 0x43, 0x00, 0x07},
           badFormat},
          {"bad terminator, more follows", {0x0A, 0x00, 0x02, 0x41, 0x00, 0x07, 0x0A}, badFormat},
          {"zero number first", {0x00, 0x00, 0xFF, 0xFF, 0xFF}, std::vector<Line>{}},
          {"all zero image", repeat(0x00, 1024), std::vector<Line>{}},
          {"first byte 0x00 alone is no end",
           {0x00, 0x01, 0x02, 0x41, 0x42, 0x00},
           std::vector<Line>{{256, {0x41, 0x42}}}},
          {"negative number, even field less its 0x00",
           {0xFF, 0xFF, 0x02, 0x41, 0x00, 0x00},
           std::vector<Line>{{-1, {0x41}}}},
          {"only one trailing 0x00 dropped",
           {0x0A, 0x00, 0x02, 0x00, 0x00, 0x00},
           std::vector<Line>{{10, {0x00}}}},
          {"empty content", {0x0A, 0x00, 0x00, 0x00}, std::vector<Line>{{10, {}}}},
          {"empty content, terminator missing", {0x0A, 0x00, 0x00}, notEnoughBytes},
          {"L of 1, its byte is content",
           {0x0A, 0x00, 0x01, 0x41, 0x00},
           std::vector<Line>{{10, {0x41}}}},
          {"L of 1, its 0x00 dropped", {0x0A, 0x00, 0x01, 0x00, 0x00}, std::vector<Line>{{10, {}}}},
          {"odd length accepted",
           {0x0A, 0x00, 0x03, 0x41, 0x42, 0x43, 0x00},
           std::vector<Line>{{10, {0x41, 0x42, 0x43}}}},
          {"non-zero pad byte is content",
           {0x0A, 0x00, 0x04, 0x41, 0x42, 0x43, 0x58, 0x00},
           std::vector<Line>{{10, {0x41, 0x42, 0x43, 0x58}}}},
          {"image order, equal numbers",
           {0x14, 0x00, 0x02, 0x41, 0x42, 0x00, 0x0A, 0x00, 0x02, 0x43, 0x44, 0x00, 0x0A, 0x00,
            0x00, 0x00},
           std::vector<Line>{{20, {0x41, 0x42}}, {10, {0x43, 0x44}}, {10, {}}}},
          {"zero number in the middle", with(with(record10, {0x00, 0x00}), record10), justLine10},
          {"failure after good records", with(with(record10, record10), {0x0B, 0x00, 0x01}),
           notEnoughBytes},
          {"L of 255", with(with({0x01, 0x00, 0xFF}, repeat(0x41, 255)), {0x00}),
           std::vector<Line>{{1, repeat(0x41, 255)}}},
      });
  return all;
}

TEST(ImageReader, ReadsTheSameInAnyPieces) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(::testing::Message() << c.name << " (" << c.bytes.size() << " bytes)");
    EXPECT_EQ(readInPieces(c.bytes, SIZE_MAX), c.expected);
    for (std::size_t pieceSize = 1; pieceSize <= c.bytes.size(); ++pieceSize) {
      EXPECT_EQ(readInPieces(c.bytes, pieceSize), c.expected) << "pieces of " << pieceSize;
    }
  }
}

TEST(ImageReader, ReadsRecordsPast1024Bytes) {
  std::vector<Line> lines;
  // Each record takes 3 + 200 + 1 = 204 bytes, 2040 in all, so toBinary adds no fill and reading
  // has to stop at the end of the source instead of at a zero number.
  for (int i = 1; i <= 10; ++i) lines.push_back({static_cast<std::int16_t>(i), repeat(0x41, 200)});
  testing::MemoryByteSink sink;
  ASSERT_EQ(toBinary(listOf(lines), sink), std::nullopt);
  // toBinary gives nullopt for a stopped sink too, so the size is what shows that the records were
  // written.
  ASSERT_GT(sink.bytes.size(), 2000u);
  EXPECT_EQ(readInPieces(sink.bytes, SIZE_MAX), Outcome(lines));
  // 204 is not a multiple of 7, so the cuts shift by one byte from record to record.
  EXPECT_EQ(readInPieces(sink.bytes, 7), Outcome(lines));
}

// Nothing past the zero line number or the failing byte is asked for: the source holds more
// in a further piece, which must stay unrequested.
TEST(ImageReader, AsksForNothingPastTheEndOfTheProgram) {
  struct Stop {
    const char* name;
    Bytes bytes;  // stops exactly at its last byte
  };
  const Stop stops[] = {
      {"zero line number", {0x0A, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"bad terminator", {0x0A, 0x00, 0x02, 0x41, 0x42, 0x09}},
  };
  for (const Stop& stop : stops) {
    SCOPED_TRACE(stop.name);
    for (std::size_t pieceSize = 1; pieceSize <= stop.bytes.size(); ++pieceSize) {
      // The pieces that hold the program, then one more piece that must never be requested.
      const std::size_t pieces = (stop.bytes.size() + pieceSize - 1) / pieceSize;
      Bytes more = stop.bytes;
      // For 6 bytes in pieces of 4, two pieces hold the program and the size becomes 12. The two
      // 0xEE bytes that share the second piece may arrive, but a third request fails the test.
      more.resize(pieces * pieceSize + pieceSize, 0xEE);
      MemoryByteSource source(more, pieceSize);
      (void)fromBinary(source);
      EXPECT_EQ(source.requests(), static_cast<int>(pieces)) << "pieces of " << pieceSize;
    }
  }
}

TEST(ImageReader, AsksOnceMoreForTheEndAndNeverAfter) {
  // The pieces hold 3, 3 and 2 bytes. Another record could follow the terminator, so only a fourth
  // request can tell that the program is over.
  MemoryByteSource source(record10, 3);
  EXPECT_EQ(read(source), Outcome(std::vector<Line>{{10, {0x41, 0x42, 0x43}}}));
  EXPECT_EQ(source.requests(), 4);  // three pieces, then the end
}

}  // namespace
}  // namespace converter
