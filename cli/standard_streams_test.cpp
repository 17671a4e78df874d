/*
 * Checks reading standard input as bytes or as text in a given codeset, and writing text and raw
 * bytes to standard output through one buffer. Most tests put a ScriptedReader or a
 * CapturingWriter behind the class under test, so that they can dictate short reads, partial
 * writes and errno values and then count the calls. The input tests compare the answers of next()
 * with the script, and look at failure() once the answers have stopped. The output tests depend on
 * order: put() may only fill the buffer, so the written bytes are complete only after finish() or
 * after a put() that failed. The last tests repeat the main outcomes on real descriptors.
 */
#include "cli/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace cli {
namespace {

using converter::TextPiece;
using Bytes = std::vector<std::uint8_t>;

// A string literal passed here ends at its first zero byte, because the view is made from a plain
// char pointer. Data holding 0x00 is therefore written as a Bytes list in the tests below.
Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A failure of the locale's encoding, as the streams mark it.
Failure unconvertible(std::string description) { return {std::move(description), true}; }

// Gives its blocks in order, one per read, or as much of a block as the read has room for
// (like a pipe); a block with an error makes that read fail, and an empty block, or the end
// of the script, reports the end. Counts the reads and fails the test on one after the end.
class ScriptedReader final : public BlockReader {
 public:
  // An aggregate, so that scripts can be written as brace lists: B{bytes} gives data, B{} reports
  // the end, and failing(EIO) gives a failed read.
  struct Block {
    Bytes bytes;
    // An errno value, or 0 for none. When it is set, the bytes of the block are not delivered.
    int error = 0;
  };
  static Block failing(int error) { return {{}, error}; }

  explicit ScriptedReader(std::vector<Block> blocks) : blocks_(std::move(blocks)) {}

  long read(std::uint8_t* buffer, std::size_t size) override {
    ++reads_;
    EXPECT_FALSE(ended_) << "read after the end or a failure";
    EXPECT_GT(size, 0u);
    largestRequest_ = std::max(largestRequest_, size);
    // An empty block ends the input even when more blocks follow it, which lets a test place data
    // behind the end and show that it is not asked for.
    if (next_ == blocks_.size() || (blocks_[next_].bytes.empty() && blocks_[next_].error == 0)) {
      ++next_;
      ended_ = true;
      return 0;
    }
    const Block& block = blocks_[next_];
    if (block.error != 0) {
      ++next_;
      ended_ = true;
      // Follows the convention of the system call read: -1 with the reason in errno. The expected
      // failure messages contain the system's text for this value.
      errno = block.error;
      return -1;
    }
    // A block larger than the request is handed out over several reads. With 10 bytes and room for
    // 4, the reads give 4, 4 and 2, and used_ goes 4, 8 and back to 0.
    const std::size_t n = std::min(size, block.bytes.size() - used_);
    std::copy_n(block.bytes.begin() + used_, n, buffer);
    used_ += n;
    if (used_ == block.bytes.size()) {
      ++next_;
      used_ = 0;
    }
    return static_cast<long>(n);
  }

  int reads() const { return reads_; }
  std::size_t largestRequest() const { return largestRequest_; }

 private:
  std::vector<Block> blocks_;
  std::size_t next_ = 0;
  // Bytes of the current block already given; it returns to 0 whenever next_ moves past a block
  // that was used up.
  std::size_t used_ = 0;
  int reads_ = 0;
  std::size_t largestRequest_ = 0;
  // Set by the first read that returns 0 or -1 and not cleared again, so one reader serves one
  // input only.
  bool ended_ = false;
};

// Keeps what is written. It takes at most perCall bytes a call, and once `failAt` bytes have
// been written every call fails with `error`.
class CapturingWriter final : public BlockWriter {
 public:
  long write(const std::uint8_t* bytes, std::size_t size) override {
    // Failing calls are counted too, so an unchanged count proves that no write was even tried.
    ++calls;
    EXPECT_GT(size, 0u);
    largestWrite = std::max(largestWrite, size);
    // Tested before anything is taken, so the call that reaches failAt still succeeds with a short
    // count and the next one fails. With failAt 10 and a write of 50 bytes, the first call returns
    // 10 and the second returns -1.
    if (error != 0 && written.size() >= failAt) {
      errno = error;
      return -1;
    }
    std::size_t n = std::min(size, perCall);
    // The check above has ensured that written.size() is below failAt, so this subtraction cannot
    // wrap around and n stays above zero for a nonempty write.
    if (error != 0) n = std::min(n, failAt - written.size());
    written.insert(written.end(), bytes, bytes + n);
    return static_cast<long>(n);
  }

  Bytes written;
  int calls = 0;
  std::size_t largestWrite = 0;
  std::size_t perCall = SIZE_MAX;
  // An errno value. While it is 0 no call fails, and failAt has no effect.
  int error = 0;
  std::size_t failAt = SIZE_MAX;
};

// --- Standard input as bytes -------------------------------------------------------------

TEST(StandardStreamsInputBytes, GivesWhatEachReadReturns) {
  ScriptedReader reader({{bytesOf("ab")}, {bytesOf("cde")}});
  InputBytes input(reader);
  std::span<const std::uint8_t> piece = input.next();
  EXPECT_EQ(Bytes(piece.begin(), piece.end()), bytesOf("ab"));
  EXPECT_EQ(reader.reads(), 1) << "a short read is given as it is, not filled up";
  piece = input.next();
  EXPECT_EQ(Bytes(piece.begin(), piece.end()), bytesOf("cde"));
  EXPECT_TRUE(input.next().empty());
  EXPECT_TRUE(input.next().empty());
  // Two reads for the blocks and one that reports the end; the second empty answer must come from
  // remembered state.
  EXPECT_EQ(reader.reads(), 3) << "no read after the end";
  EXPECT_EQ(reader.largestRequest(), streamBlockSize);
  EXPECT_FALSE(input.failure());
}

TEST(StandardStreamsInputBytes, AFailedReadEndsTheInputWithTheFailure) {
  // The block after the failure must stay unread: the failure is final, not something to retry
  // past.
  ScriptedReader reader({{bytesOf("ab")}, ScriptedReader::failing(EIO), {bytesOf("c")}});
  InputBytes input(reader);
  EXPECT_EQ(input.next().size(), 2u);
  // The failure appears only with the answer that ends the input, not together with the bytes read
  // before it.
  EXPECT_FALSE(input.failure());
  EXPECT_TRUE(input.next().empty());
  EXPECT_EQ(input.failure(), Failure{"cannot read standard input: Input/output error"});
  EXPECT_TRUE(input.next().empty());
  EXPECT_EQ(reader.reads(), 2);
}

// --- Standard input as text --------------------------------------------------------------

// One answer of a text source, with its characters copied.
struct Answer {
  TextPiece::Kind kind;
  std::u32string chars;
  bool operator==(const Answer&) const = default;
};

// GoogleTest prints answers with this when a comparison fails. Characters appear as hexadecimal
// code points, so that a byte order mark or a half-width form can be told apart in the log.
std::ostream& operator<<(std::ostream& out, const Answer& a) {
  switch (a.kind) {
    case TextPiece::Kind::piece:
      out << "piece [";
      for (char32_t c : a.chars) out << ' ' << std::hex << std::uint32_t(c) << std::dec;
      return out << " ]";
    case TextPiece::Kind::end:
      return out << "end";
    case TextPiece::Kind::failure:
      return out << "failure";
  }
  return out;
}

Answer piece(std::u32string chars) { return {TextPiece::Kind::piece, std::move(chars)}; }
const Answer theEnd{TextPiece::Kind::end, U""};
const Answer aFailure{TextPiece::Kind::failure, U""};

// Asks until the end or a failure, then once more, which must repeat it without a read.
std::vector<Answer> readAll(InputText& input, ScriptedReader& reader) {
  std::vector<Answer> answers;
  for (;;) {
    const TextPiece p = input.next();
    // The characters are copied, so the collected answers do not depend on how long a piece stays
    // valid once next() is called again. The last answer is stored before the loop ends, so
    // answers.back() below always exists.
    answers.push_back({p.kind, std::u32string(p.chars)});
    if (p.kind != TextPiece::Kind::piece) break;
    EXPECT_FALSE(p.chars.empty()) << "an empty piece";
  }
  const int reads = reader.reads();
  EXPECT_EQ(input.next().kind, answers.back().kind);
  EXPECT_EQ(reader.reads(), reads) << "read again after the end or a failure";
  return answers;
}

struct TextCase {
  const char* name;
  const char* codeset;
  std::vector<ScriptedReader::Block> blocks;
  std::vector<Answer> answers;
  // Reads expected in total. Reaching the end costs one read more than the blocks, while an
  // undecodable byte stops the input without that extra read.
  int reads;
  // Empty when the input ends normally. The flag inside Failure is compared as well, so a read
  // error cannot pass for a decoding error.
  std::optional<Failure> failure;
};

// The table is built at the first call, when the tests run, and by then theEnd and aFailure, which
// it copies, have been initialized.
const std::vector<TextCase>& textCases() {
  using B = ScriptedReader::Block;
  // Offsets count bytes from the start of the whole input to the start of the bad sequence: 5
  // bytes of "10 A\n", 3 of "20 " and 3 of U+30AB give 11. Some literals are split in two because
  // a hexadecimal escape takes in every hex digit that follows: "\xAB" directly followed by B
  // would be read as one longer escape.
  static const std::vector<TextCase> cases{
      {"empty input", "UTF-8", {}, {theEnd}, 1, {}},
      {"one block", "UTF-8", {B{bytesOf("10 A\n")}}, {piece(U"10 A\n"), theEnd}, 2, {}},
      {"one piece per read",
       "UTF-8",
       {B{bytesOf("10")}, B{bytesOf(" A\n")}},
       {piece(U"10"), piece(U" A\n"), theEnd},
       3,
       {}},
      {"no read after the end",
       "UTF-8",
       {B{bytesOf("A")}, B{}, B{bytesOf("B")}},
       {piece(U"A"), theEnd},
       2,
       {}},
      {"byte order mark kept",
       "UTF-8",
       {B{bytesOf("\xEF\xBB\xBF"
                  "10 A\n")}},
       {piece(U"\uFEFF10 A\n"), theEnd},
       2,
       {}},
      {"piece ends before an undecodable byte, failure at the next request",
       "UTF-8",
       {B{bytesOf("10 A\n\xFF"
                  "20 B\n")}},
       {piece(U"10 A\n"), aFailure},
       1,
       unconvertible("cannot decode standard input as UTF-8 (byte offset 5)")},
      {"undecodable at the start",
       "UTF-8",
       {B{bytesOf("\x80")}},
       {aFailure},
       1,
       unconvertible("cannot decode standard input as UTF-8 (byte offset 0)")},
      {"offset counts the earlier blocks",
       "UTF-8",
       {B{bytesOf("10 A\n")}, B{bytesOf("20 \xE3\x82\xAB\xC0\x80")}},
       {piece(U"10 A\n"), piece(U"20 \u30AB"), aFailure},
       2,
       unconvertible("cannot decode standard input as UTF-8 (byte offset 11)")},
      {"sequence cut between blocks",
       "UTF-8",
       {B{bytesOf("A\xE3\x82")}, B{bytesOf("\xAB"
                                           "B")}},
       {piece(U"A"), piece(U"\u30ABB"), theEnd},
       3,
       {}},
      {"sequence cut over three blocks",
       "UTF-8",
       {B{bytesOf("\xF0")}, B{bytesOf("\x9F\x98")}, B{bytesOf("\x80")}},
       {piece(U"\U0001F600"), theEnd},
       4,
       {}},
      {"undecodable after a completed sequence",
       "UTF-8",
       {B{bytesOf("\xE3\x82")}, B{bytesOf("\xAB\xED\xA0\x80")}},
       {piece(U"\u30AB"), aFailure},
       2,
       unconvertible("cannot decode standard input as UTF-8 (byte offset 3)")},
      {"sequence cut by the end of the input",
       "UTF-8",
       {B{bytesOf("10 A\n2\xE3\x82")}},
       {piece(U"10 A\n2"), aFailure},
       2,
       unconvertible("cannot decode standard input as UTF-8 (byte offset 6)")},
      {"only a cut sequence",
       "UTF-8",
       {B{bytesOf("\xE3")}, B{bytesOf("\x82")}},
       {aFailure},
       3,
       unconvertible("cannot decode standard input as UTF-8 (byte offset 0)")},
      {"failed read after a piece",
       "UTF-8",
       {B{bytesOf("10 A\n")}, ScriptedReader::failing(EIO)},
       {piece(U"10 A\n"), aFailure},
       2,
       Failure{"cannot read standard input: Input/output error"}},
      {"failed read with a cut sequence pending",
       "UTF-8",
       {B{bytesOf("\xE3\x82")}, ScriptedReader::failing(EBADF)},
       {aFailure},
       2,
       Failure{"cannot read standard input: Bad file descriptor"}},
      {"ASCII codeset",
       "ANSI_X3.4-1968",
       {B{bytesOf("10 A\n\xA5")}},
       {piece(U"10 A\n"), aFailure},
       1,
       unconvertible("cannot decode standard input as ANSI_X3.4-1968 (byte offset 5)")},
      {"EUC-JP, a character cut between blocks",
       "EUC-JP",
       {B{bytesOf("\xA5\xAB\xA5")}, B{bytesOf("\xAB\x8E\xB6")}},
       {piece(U"\u30AB"), piece(U"\u30AB\uFF76"), theEnd},
       3,
       {}},
      {"EUC-JP, undecodable",
       "EUC-JP",
       {B{bytesOf("1\xA5\x41")}},
       {piece(U"1"), aFailure},
       1,
       unconvertible("cannot decode standard input as EUC-JP (byte offset 1)")},
      {"ISO-2022-JP, a shift alone gives no piece yet",
       "ISO-2022-JP",
       {B{bytesOf("\x1B$B")}, B{bytesOf("%+")}},
       {piece(U"\u30AB"), theEnd},
       3,
       {}},
      {"unknown codeset",
       "NO-SUCH-CODESET",
       {B{bytesOf("10 A\n")}},
       {aFailure},
       0,
       Failure{"cannot convert between NO-SUCH-CODESET and Unicode"}},
  };
  return cases;
}

TEST(StandardStreamsInputText, AnswersAsTheReadsAndTheDecodingAllow) {
  for (const TextCase& c : textCases()) {
    SCOPED_TRACE(c.name);
    ScriptedReader reader(c.blocks);
    InputText input(reader, c.codeset);
    // This must come first: it drives the input to its end, and the two checks below look at the
    // state it leaves behind.
    EXPECT_EQ(readAll(input, reader), c.answers);
    EXPECT_EQ(reader.reads(), c.reads);
    EXPECT_EQ(input.failure(), c.failure);
  }
}

TEST(StandardStreamsInputText, ReadsLongInputBlockByBlock) {
  // A three-byte character across each block boundary of the input.
  std::string text;
  std::u32string expected;
  for (int k = 0; k < 5; ++k) {
    // The first run has streamBlockSize - 1 letters, so the character after it starts on the last
    // byte of the block and leaves 2 bytes in the next one. Later runs are 2 shorter to make up
    // for those bytes, which puts every character at the same place in its block.
    text.append(streamBlockSize - 1 - (k == 0 ? 0 : 2), 'A');
    expected.append(streamBlockSize - 1 - (k == 0 ? 0 : 2), U'A');
    text += "\xE3\x82\xAB";
    expected += U'\u30AB';
  }
  ScriptedReader reader({{bytesOf(text)}});
  InputText input(reader, "UTF-8");
  std::u32string decoded;
  // The loop stops at a failure as well as at the end, which is why failure() is checked
  // afterwards.
  for (TextPiece p = input.next(); p.kind == TextPiece::Kind::piece; p = input.next()) {
    decoded += p.chars;
  }
  EXPECT_EQ(decoded, expected);
  EXPECT_FALSE(input.failure());
  EXPECT_EQ(reader.largestRequest(), streamBlockSize);
}

// The built-in UTF-8 decoding and iconv's (reached by another name of the codeset) give the
// same answers after the same reads, whatever the blocks.
TEST(StandardStreamsInputText, BuiltInAndIconvDecodingAnswerAlike) {
  // The fixed seed, and % instead of a library distribution, give the same rounds on every run, so
  // a reported round number can be reproduced.
  std::mt19937 random(99);
  // The order matters: the first four are valid UTF-8, the last four are an encoded surrogate, a
  // five-byte form, a byte that never occurs in UTF-8, and a sequence missing its last byte.
  const std::vector<Bytes> fragments{
      bytesOf("10 A\n"),   bytesOf("\xE3\x82\xAB"), bytesOf("\xF0\x9F\x98\x80"),
      bytesOf("\xC2\xA5"), bytesOf("\xED\xA0\x80"), bytesOf("\xF8\x88\x80\x80\x80"),
      bytesOf("\xFF"),     bytesOf("\xE3\x82")};
  for (int round = 0; round < 2000; ++round) {
    Bytes text;
    for (std::size_t n = random() % 12; n > 0; --n) {
      // Even rounds draw only from the four valid fragments, so that long inputs are decoded to
      // the end; odd rounds draw from all of them and mostly stop early.
      const Bytes& f = fragments[random() % (round % 2 ? fragments.size() : 4)];
      text.insert(text.end(), f.begin(), f.end());
    }
    std::vector<ScriptedReader::Block> blocks;
    for (std::size_t at = 0; at < text.size();) {
      // Blocks of 1 to 6 bytes often cut the three-byte and four-byte characters, at varying
      // places.
      const std::size_t n = std::min<std::size_t>(1 + random() % 6, text.size() - at);
      blocks.push_back({Bytes(text.begin() + at, text.begin() + at + n)});
      at += n;
    }
    ScriptedReader builtInReader(blocks);
    InputText builtIn(builtInReader, "UTF-8");
    ScriptedReader iconvReader(blocks);
    InputText viaIconv(iconvReader, "UTF8");
    ASSERT_EQ(readAll(builtIn, builtInReader), readAll(viaIconv, iconvReader)) << round;
    ASSERT_EQ(builtInReader.reads(), iconvReader.reads()) << round;
    if (viaIconv.failure()) {
      std::string description = viaIconv.failure()->description;
      // The message names the codeset as it was given, so the two differ in that name alone. The
      // scripts contain no failing read, so a failure here can only be one of decoding.
      description.replace(description.find("UTF8"), 4, "UTF-8");
      ASSERT_EQ(builtIn.failure(), unconvertible(description)) << round;
    } else {
      ASSERT_FALSE(builtIn.failure()) << round;
    }
  }
}

// --- Standard output ---------------------------------------------------------------------

TEST(StandardStreamsOutput, WritesBytesUnchangedWhenFullAndAtFinish) {
  Bytes image;
  // Multiplying by 7 and keeping the low 8 bits runs through all 256 byte values before repeating,
  // so any byte changed on the way would show.
  for (std::size_t k = 0; k < streamBlockSize + 300; ++k) image.push_back(std::uint8_t(k * 7));
  CapturingWriter writer;
  Output output(writer, "EUC-JP");  // raw bytes never pass through the encoder
  EXPECT_TRUE(output.bytes().put({image.data(), 100}));
  EXPECT_EQ(writer.calls, 0) << "held until the buffer is full";
  EXPECT_TRUE(output.bytes().put({image.data() + 100, image.size() - 100}));
  // The second put completes one full block, which is written at once; the remaining 300 bytes
  // wait for finish(), making two calls in all.
  EXPECT_EQ(writer.written.size(), streamBlockSize);
  EXPECT_TRUE(output.finish());
  EXPECT_EQ(writer.written, image);
  EXPECT_EQ(writer.calls, 2);
  EXPECT_EQ(writer.largestWrite, streamBlockSize);
  EXPECT_FALSE(output.failure());
  EXPECT_FALSE(output.broken());
}

TEST(StandardStreamsOutput, ContinuesPartialWrites) {
  CapturingWriter writer;
  writer.perCall = 3;
  Output output(writer, "UTF-8");
  EXPECT_TRUE(output.text().put(U"10 \u30AB\n"));
  EXPECT_TRUE(output.bytes().put(Bytes{0x00, 0xFF}));
  EXPECT_TRUE(output.finish());
  // Text and raw bytes come out in the order they were put. The outer parentheses keep the macro
  // from splitting its arguments at the commas inside the braces.
  EXPECT_EQ(writer.written, (Bytes{'1', '0', ' ', 0xE3, 0x82, 0xAB, '\n', 0x00, 0xFF}));
  // The text gives 7 bytes and the raw part 2; at 3 bytes a call, the 9 bytes need 3 calls.
  EXPECT_EQ(writer.calls, 3);
}

TEST(StandardStreamsOutput, EncodesLongTextAcrossTheBuffer) {
  for (const char* codeset : {"UTF-8", "EUC-JP"}) {
    SCOPED_TRACE(codeset);
    std::u32string text;
    // Every third character is U+30AB, so the text takes about 5/3 of a block in UTF-8 and 4/3 in
    // EUC-JP. Either way the buffer must be written before finish().
    for (std::size_t k = 0; k < streamBlockSize; ++k) text += k % 3 ? U'A' : U'\u30AB';
    CapturingWriter writer;
    Output output(writer, codeset);
    EXPECT_TRUE(output.text().put(text));
    EXPECT_GT(writer.calls, 0) << "written while the text is put";
    EXPECT_TRUE(output.finish());
    Bytes expected;
    for (char32_t c : text) {
      // The comparison goes through std::string because two char pointers would be compared by
      // address, not by content.
      const Bytes one = c == U'A'                         ? bytesOf("A")
                        : codeset == std::string("UTF-8") ? bytesOf("\xE3\x82\xAB")
                                                          : bytesOf("\xA5\xAB");
      expected.insert(expected.end(), one.begin(), one.end());
    }
    EXPECT_EQ(writer.written, expected);
    EXPECT_LE(writer.largestWrite, streamBlockSize);
  }
}

struct EncodeFailureCase {
  const char* codeset;
  std::u32string before;  // put first, and accepted
  std::u32string failing;
  Bytes written;
  std::string description;
};

TEST(StandardStreamsOutput, FailsOnACharacterTheCodesetCannotEncode) {
  // U+D800 and U+110000 are given as numbers because a string literal cannot name a surrogate or a
  // value above U+10FFFF.
  const std::vector<EncodeFailureCase> cases{
      {"ANSI_X3.4-1968", U"AB", U"C\u00E9D", bytesOf("ABC"),
       "cannot encode U+00E9 as ANSI_X3.4-1968"},
      {"ANSI_X3.4-1968", U"", U"\u30AB", {}, "cannot encode U+30AB as ANSI_X3.4-1968"},
      {"EUC-JP", U"\u30AB", U"\U0001F600", bytesOf("\xA5\xAB"), "cannot encode U+1F600 as EUC-JP"},
      {"UTF-8", U"A", std::u32string{U'B', char32_t(0xD800)}, bytesOf("AB"),
       "cannot encode U+D800 as UTF-8"},
      {"UTF-8", U"", std::u32string{char32_t(0x110000)}, {}, "cannot encode U+110000 as UTF-8"},
      // The shift state is closed, so that what was written stands on its own.
      {"ISO-2022-JP", U"\u30AB", U"\u00E9", bytesOf("\x1B$B%+\x1B(B"),
       "cannot encode U+00E9 as ISO-2022-JP"},
  };
  for (const EncodeFailureCase& c : cases) {
    SCOPED_TRACE(c.description);
    CapturingWriter writer;
    Output output(writer, c.codeset);
    EXPECT_TRUE(output.text().put(c.before));
    EXPECT_FALSE(output.text().put(c.failing));
    // Checked without a finish(): the failing put itself must empty the buffer, since nothing can
    // be written after it.
    EXPECT_EQ(writer.written, c.written) << "everything before it is written";
    EXPECT_EQ(output.failure(), unconvertible(c.description));
    EXPECT_FALSE(output.broken());
    const int calls = writer.calls;
    EXPECT_FALSE(output.text().put(U"A"));
    EXPECT_FALSE(output.bytes().put(bytesOf("A")));
    EXPECT_FALSE(output.finish());
    EXPECT_EQ(writer.calls, calls) << "nothing written after the failure";
  }
}

TEST(StandardStreamsOutput, FinishClosesTheShiftState) {
  CapturingWriter writer;
  Output output(writer, "ISO-2022-JP");
  EXPECT_TRUE(output.text().put(U"10 "));
  EXPECT_TRUE(output.text().put(U"\u30AB\n"));
  EXPECT_TRUE(output.finish());
  // The newline belongs to ASCII, so the escape back to ASCII stands before it, and finish() has
  // nothing to add.
  EXPECT_EQ(writer.written, bytesOf("10 \x1B$B%+\x1B(B\n"));

  // Raw bytes after text follow the closed state.
  CapturingWriter mixed;
  Output both(mixed, "ISO-2022-JP");
  EXPECT_TRUE(both.text().put(U"\u30AB"));
  // Here no ASCII character follows the katakana, so the escape back must come from the switch to
  // raw bytes. Without it a reader would take 0x01 as part of the two-byte set.
  EXPECT_TRUE(both.bytes().put(bytesOf("\x01")));
  EXPECT_TRUE(both.finish());
  EXPECT_EQ(mixed.written, bytesOf("\x1B$B%+\x1B(B\x01"));
}

TEST(StandardStreamsOutput, ABrokenPipeStopsQuietly) {
  CapturingWriter writer;
  writer.error = EPIPE;
  writer.failAt = 10;
  Output output(writer, "UTF-8");
  EXPECT_TRUE(output.text().put(std::u32string(streamBlockSize - 1, U'A')));
  // One byte of space is left, so B fills the buffer and triggers the write. The writer takes 10
  // bytes and then reports EPIPE.
  EXPECT_FALSE(output.bytes().put(bytesOf("BC"))) << "the buffer fills and its write breaks";
  EXPECT_TRUE(output.broken());
  // A reader that goes away is reported through broken() alone, so a caller can stop without
  // printing an error.
  EXPECT_FALSE(output.failure());
  const int calls = writer.calls;
  EXPECT_FALSE(output.text().put(U"A"));
  EXPECT_FALSE(output.bytes().put(bytesOf("A")));
  EXPECT_FALSE(output.finish());
  EXPECT_EQ(writer.calls, calls);
  EXPECT_EQ(writer.written.size(), 10u);
}

TEST(StandardStreamsOutput, AFailedWriteFailsTheOutput) {
  CapturingWriter writer;
  writer.error = ENOSPC;
  writer.failAt = 0;
  Output output(writer, "UTF-8");
  // Succeeds although the writer would refuse every byte: the text only goes into the buffer, and
  // the error shows up in finish().
  EXPECT_TRUE(output.text().put(U"10 A\n"));
  EXPECT_FALSE(output.finish());
  EXPECT_EQ(output.failure(), Failure{"cannot write standard output: No space left on device"});
  EXPECT_FALSE(output.broken());
  EXPECT_FALSE(output.text().put(U"A"));
  EXPECT_FALSE(output.finish());
  // The second finish() must not try the write again.
  EXPECT_EQ(writer.calls, 1);
}

TEST(StandardStreamsOutput, AFailedWriteOfTheTextBeforeAnEncodingErrorIsTheFailure) {
  CapturingWriter writer;
  writer.error = EIO;
  writer.failAt = 0;
  Output output(writer, "ANSI_X3.4-1968");
  // "AB" has to be written before the encoding error can be reported, and that write fails first,
  // so the write error is the one kept.
  EXPECT_FALSE(output.text().put(U"AB\u00E9"));
  EXPECT_EQ(output.failure(), Failure{"cannot write standard output: Input/output error"});
}

TEST(StandardStreamsOutput, AnUnknownCodesetFailsOnlyText) {
  CapturingWriter writer;
  Output output(writer, "NO-SUCH-CODESET");
  EXPECT_TRUE(output.bytes().put((Bytes{0x0A, 0x00})));
  EXPECT_FALSE(output.text().put(U"err: bad format\n"));
  // The raw bytes were still in the buffer when the text failed; they are written out, not lost.
  EXPECT_EQ(writer.written, (Bytes{0x0A, 0x00}));
  EXPECT_EQ(output.failure(), Failure{"cannot convert between NO-SUCH-CODESET and Unicode"});

  // An output that carries no text finishes without any complaint about the codeset.
  CapturingWriter imageOnly;
  Output image(imageOnly, "NO-SUCH-CODESET");
  EXPECT_TRUE(image.bytes().put((Bytes{0x0A, 0x00})));
  EXPECT_TRUE(image.finish());
  EXPECT_FALSE(image.failure());
}

// --- The descriptors ---------------------------------------------------------------------

TEST(StandardStreamsDescriptors, ReadAPipeToItsEnd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "10 A\n", 5), 5);
  // With the writing end left open, the read after the data would wait for more instead of
  // reporting the end, and the test would hang.
  close(fds[1]);
  DescriptorReader reader(fds[0]);
  InputBytes input(reader);
  const std::span<const std::uint8_t> piece = input.next();
  EXPECT_EQ(Bytes(piece.begin(), piece.end()), bytesOf("10 A\n"));
  EXPECT_TRUE(input.next().empty());
  EXPECT_FALSE(input.failure());
  close(fds[0]);
}

TEST(StandardStreamsDescriptors, AFullDeviceFailsTheOutput) {
  // On Linux every write to this device fails with ENOSPC, which gives a real full-disk error; the
  // test is skipped where the device cannot be opened.
  const int fd = open("/dev/full", O_WRONLY);
  if (fd < 0) GTEST_SKIP() << "no /dev/full";
  DescriptorWriter writer(fd);
  Output output(writer, "UTF-8");
  EXPECT_TRUE(output.text().put(U"10 A\n"));
  EXPECT_FALSE(output.finish());
  EXPECT_EQ(output.failure(), Failure{"cannot write standard output: No space left on device"});
  close(fd);
}

TEST(StandardStreamsDescriptors, AClosedPipeBreaksTheOutput) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  // Writing to a pipe without a reader raises SIGPIPE, which by default ends the process. Ignoring
  // it makes the write return EPIPE instead.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  DescriptorWriter writer(fds[1]);
  Output output(writer, "UTF-8");
  EXPECT_TRUE(output.bytes().put(bytesOf("abc")));
  EXPECT_FALSE(output.finish());
  EXPECT_TRUE(output.broken());
  EXPECT_FALSE(output.failure());
  // The checks above are EXPECT, not ASSERT, so a failed one does not leave the test before the
  // old handler is restored for the tests that follow.
  std::signal(SIGPIPE, previous);
  close(fds[1]);
}

}  // namespace
}  // namespace cli
