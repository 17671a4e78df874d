/*
 * Checks the codecs in two ways: against tables of expected results, and by running the built-in
 * UTF-8 codec beside iconv's on exhaustive, boundary and random inputs. The helpers decode, encode
 * and finish run one step into a buffer of a given capacity, trim it to what was produced and
 * return it with the CodecResult, so one comparison covers output, counts and status.
 * decodeInBlocks instead drives many steps over one input, carrying unconsumed bytes forward.
 * Codecs may hold shift state between calls, so tests on ISO-2022-JP depend on the order of their
 * steps or open a new codec for each check.
 */
#include "cli/codec.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

namespace cli {

// Printers for test messages, found by argument-dependent lookup.
static std::ostream& operator<<(std::ostream& out, CodecStatus status) {
  switch (status) {
    case CodecStatus::done:
      return out << "done";
    case CodecStatus::outputFull:
      return out << "outputFull";
    case CodecStatus::incomplete:
      return out << "incomplete";
    case CodecStatus::illegal:
      return out << "illegal";
  }
  // Reached only by a value outside the four enumerators.
  return out << "?";
}

// Like the printer above, this sits directly in cli rather than in the unnamed namespace below:
// argument-dependent lookup searches the namespace of the type and ignores the implicit
// using-directive of an unnamed one.
static std::ostream& operator<<(std::ostream& out, const CodecResult& r) {
  return out << "{consumed " << r.consumed << ", produced " << r.produced << ", " << r.status
             << "}";
}

namespace {

using Bytes = std::vector<std::uint8_t>;

// Two digits, high half first, and a space after each byte, the last included: {0xE3, 0x41} gives
// "E3 41 ". Messages that go on after it therefore add no space of their own.
std::string hex(const Bytes& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 0xF];
    text += ' ';
  }
  return text;
}

// One decoding step into room for `capacity` characters, with what it wrote.
struct Decoded {
  CodecResult result;
  std::u32string chars;
  // Covers the counts and status too, so the right characters with a wrong consumed count still
  // differ.
  bool operator==(const Decoded&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Decoded& d) {
  out << d.result << " [";
  // The code points go out as hexadecimal numbers; std::dec switches back so that counts printed
  // later on the same stream are decimal.
  for (char32_t c : d.chars) out << ' ' << std::hex << std::uint32_t(c) << std::dec;
  return out << " ]";
}

// The default room exceeds what the short inputs here can yield, so outputFull shows up only where
// a test passes a smaller capacity.
Decoded decode(Decoder& decoder, const Bytes& bytes, std::size_t capacity = 64) {
  std::u32string out(capacity, U'\0');
  const CodecResult result = decoder.convert(bytes, {out.data(), out.size()});
  // produced counts characters, not bytes, so it is the new length as it stands.
  out.resize(result.produced);
  return {result, out};
}

// One encoding step into room for `capacity` bytes, with what it wrote.
struct Encoded {
  CodecResult result;
  Bytes bytes;
  bool operator==(const Encoded&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Encoded& e) {
  return out << e.result << " [ " << hex(e.bytes) << "]";
}

// Here produced counts bytes, up to four for one UTF-8 character, so the default room holds at
// least 16 characters.
Encoded encode(Encoder& encoder, std::u32string_view chars, std::size_t capacity = 64) {
  Bytes out(capacity);
  const CodecResult result = encoder.convert(chars, out);
  out.resize(result.produced);
  return {result, out};
}

// Changes the encoder: once it has succeeded, the shift state is closed and a second call writes
// nothing.
Encoded finish(Encoder& encoder, std::size_t capacity = 64) {
  Bytes out(capacity);
  const CodecResult result = encoder.finish(out);
  out.resize(result.produced);
  return {result, out};
}

// Takes only codesets that the system's iconv knows. An EXPECT is used because a fatal ASSERT
// returns void and cannot stand in a function with a result.
std::unique_ptr<Decoder> iconvDecoder(const std::string& codeset) {
  std::unique_ptr<Decoder> decoder = openIconvDecoder(codeset);
  EXPECT_NE(decoder, nullptr) << codeset;
  return decoder;
}

std::unique_ptr<Encoder> iconvEncoder(const std::string& codeset) {
  std::unique_ptr<Encoder> encoder = openIconvEncoder(codeset);
  EXPECT_NE(encoder, nullptr) << codeset;
  return encoder;
}

// Unscoped names for the enumerators, which keep the table rows below short.
constexpr CodecStatus done = CodecStatus::done;
constexpr CodecStatus outputFull = CodecStatus::outputFull;
constexpr CodecStatus incomplete = CodecStatus::incomplete;
constexpr CodecStatus illegal = CodecStatus::illegal;

template <class T>
const std::type_info& typeOf(const T& object) {
  // For a reference to a class with virtual functions typeid gives the type of the actual object.
  // That is how tests tell the implementations apart, whose classes are local to codec.cpp and
  // cannot be named here.
  return typeid(object);
}

TEST(CodecOpen, ChoosesTheBuiltInCodecForUtf8Only) {
  const std::unique_ptr<Decoder> builtInDecoder = makeUtf8Decoder();
  const std::unique_ptr<Encoder> builtInEncoder = makeUtf8Encoder();
  const std::unique_ptr<Decoder> utf8Decoder = openDecoder("UTF-8");
  const std::unique_ptr<Encoder> utf8Encoder = openEncoder("UTF-8");
  EXPECT_EQ(typeOf(*utf8Decoder), typeOf(*builtInDecoder));
  EXPECT_EQ(typeOf(*utf8Encoder), typeOf(*builtInEncoder));
  // Other spellings of the name go through iconv, which knows them too.
  const std::unique_ptr<Decoder> otherDecoder = openDecoder("utf8");
  const std::unique_ptr<Encoder> otherEncoder = openEncoder("utf8");
  // Fatal, since the pointers are dereferenced next.
  ASSERT_NE(otherDecoder, nullptr);
  ASSERT_NE(otherEncoder, nullptr);
  EXPECT_NE(typeOf(*otherDecoder), typeOf(*builtInDecoder));
  EXPECT_NE(typeOf(*otherEncoder), typeOf(*builtInEncoder));
}

TEST(CodecOpen, GivesNothingForAnUnknownCodeset) {
  // iconv_open fails for the name, and openIconv and openIconvDecoder pass that on as nullptr.
  EXPECT_EQ(openDecoder("NO-SUCH-CODESET"), nullptr);
  EXPECT_EQ(openEncoder("NO-SUCH-CODESET"), nullptr);
}

struct DecodeCase {
  const char* codeset;
  Bytes bytes;
  Decoded expected;
};

// What glibc's iconv gives, as found by running it; the built-in codec must match the UTF-8
// rows exactly.
const std::vector<DecodeCase>& decodeCases() {
  // The first three values of an expectation are consumed bytes, produced characters and status.
  // {0x41, 0x80} decodes the A and stops before the stray byte, hence {1, 1, illegal}; the first
  // EUC-JP row turns five bytes into three characters.
  static const std::vector<DecodeCase> cases{
      {"UTF-8", {}, {{0, 0, done}, U""}},
      {"UTF-8", {0x31, 0x30, 0x20, 0x41}, {{4, 4, done}, U"10 A"}},
      {"UTF-8", {0xEF, 0xBB, 0xBF, 0x31}, {{4, 2, done}, U"\uFEFF1"}},  // the BOM stays
      {"UTF-8", {0xC2, 0x80, 0xE3, 0x82, 0xAB}, {{5, 2, done}, U"\u0080\u30AB"}},
      {"UTF-8", {0xF4, 0x8F, 0xBF, 0xBF}, {{4, 1, done}, U"\U0010FFFF"}},
      {"UTF-8", {0x41, 0x80}, {{1, 1, illegal}, U"A"}},                   // stray continuation
      {"UTF-8", {0xC0, 0x80}, {{0, 0, illegal}, U""}},                    // overlong NUL
      {"UTF-8", {0xC1}, {{0, 0, illegal}, U""}},                          // never a lead byte
      {"UTF-8", {0xE0, 0x80, 0x80}, {{0, 0, illegal}, U""}},              // overlong
      {"UTF-8", {0xED, 0xA0, 0x80}, {{0, 0, illegal}, U""}},              // surrogate
      {"UTF-8", {0xF4, 0x90, 0x80, 0x80}, {{0, 0, illegal}, U""}},        // above U+10FFFF
      {"UTF-8", {0xF5, 0x80, 0x80, 0x80}, {{0, 0, illegal}, U""}},        // above U+10FFFF
      {"UTF-8", {0xF8, 0x88, 0x80, 0x80, 0x80}, {{0, 0, illegal}, U""}},  // 5-byte form
      {"UTF-8", {0xFE}, {{0, 0, illegal}, U""}},
      {"UTF-8", {0xE3, 0x41}, {{0, 0, illegal}, U""}},  // continuation missing
      {"UTF-8", {0x41, 0xE3, 0x82}, {{1, 1, incomplete}, U"A"}},
      {"UTF-8", {0xE0, 0x80}, {{0, 0, incomplete}, U""}},  // cut before it shows overlong
      {"UTF-8", {0xED, 0xA0}, {{0, 0, incomplete}, U""}},  // cut before it shows a surrogate
      {"UTF-8", {0xF4, 0x90, 0x80}, {{0, 0, incomplete}, U""}},
      {"UTF-8", {0xF8, 0x80, 0x80, 0x80}, {{0, 0, incomplete}, U""}},        // 5-byte lead
      {"UTF-8", {0xFC, 0x80, 0x80, 0x80, 0x80}, {{0, 0, incomplete}, U""}},  // 6-byte lead
      {"ANSI_X3.4-1968", {0x41, 0x7F}, {{2, 2, done}, U"A\x7F"}},
      {"ANSI_X3.4-1968", {0x41, 0x80}, {{1, 1, illegal}, U"A"}},
      {"EUC-JP", {0xA5, 0xAB, 0x8E, 0xB6, 0x5C}, {{5, 3, done}, U"\u30AB\uFF76\\"}},
      {"EUC-JP", {0x41, 0xA5}, {{1, 1, incomplete}, U"A"}},
      {"EUC-JP", {0xA5, 0x41}, {{0, 0, illegal}, U""}},
      {"ISO-2022-JP", {0x1B, 0x24, 0x42}, {{3, 0, done}, U""}},  // a shift, no character
      {"ISO-2022-JP", {0x1B, 0x24}, {{0, 0, incomplete}, U""}},
  };
  return cases;
}

TEST(CodecDecode, GivesTheCharactersUpToWhereItStops) {
  for (const DecodeCase& c : decodeCases()) {
    SCOPED_TRACE(std::string(c.codeset) + ": " + hex(c.bytes));
    // Opens a new decoder for this one check, so the shift left behind by an ISO-2022-JP row
    // cannot reach the next one.
    EXPECT_EQ(decode(*iconvDecoder(c.codeset), c.bytes), c.expected) << "iconv";
    // For the UTF-8 rows this is the built-in codec; for the others it is iconv a second time,
    // reached through openDecoder.
    EXPECT_EQ(decode(*openDecoder(c.codeset), c.bytes), c.expected) << "chosen decoder";
  }
}

TEST(CodecDecode, KeepsTheShiftStateBetweenSteps) {
  const std::unique_ptr<Decoder> decoder = iconvDecoder("ISO-2022-JP");
  EXPECT_EQ(decode(*decoder, {0x1B, 0x24, 0x42}), (Decoded{{3, 0, done}, U""}));
  // These two bytes mean U+30AB only because the escape sequence of the step before is remembered;
  // in the initial ASCII state they would be "%" and "+".
  EXPECT_EQ(decode(*decoder, {0x25, 0x2B}), (Decoded{{2, 1, done}, U"\u30AB"}));
}

TEST(CodecDecode, StopsWhenTheOutputIsFull) {
  // Characters of one, three and one bytes: room for two characters stops after 1 + 3 = 4 bytes.
  // The decoders start over on the same text for each capacity, which works because UTF-8 has no
  // shift state.
  const Bytes text{0x41, 0xE3, 0x82, 0xAB, 0x42};
  std::array<std::unique_ptr<Decoder>, 2> decoders{makeUtf8Decoder(), iconvDecoder("UTF-8")};
  for (const std::unique_ptr<Decoder>& decoder : decoders) {
    EXPECT_EQ(decode(*decoder, text, 0), (Decoded{{0, 0, outputFull}, U""}));
    EXPECT_EQ(decode(*decoder, text, 2), (Decoded{{4, 2, outputFull}, U"A\u30AB"}));
    EXPECT_EQ(decode(*decoder, text, 3), (Decoded{{5, 3, done}, U"A\u30ABB"}));
  }
}

// The built-in decoder against iconv's on one input, whole.
void expectSameDecoding(const Bytes& bytes) {
  // Both decoders are opened on the first call and shared by all later ones, over a million in one
  // test alone. This relies on a stopped UTF-8 decoding leaving no state behind.
  static const std::unique_ptr<Decoder> builtIn = makeUtf8Decoder();
  static const std::unique_ptr<Decoder> reference = iconvDecoder("UTF-8");
  const Decoded expected = decode(*reference, bytes);
  const Decoded actual = decode(*builtIn, bytes);
  // The message is built only on a mismatch, and the failure is not fatal, so the remaining inputs
  // are still compared.
  if (actual != expected) ADD_FAILURE() << hex(bytes) << ": " << actual << ", iconv " << expected;
}

// With fewer than three bytes left the built-in decoder never takes its shortcut for common
// sequences, so these inputs exercise its general path.
TEST(CodecUtf8Equivalence, EveryInputOfOneAndTwoBytes) {
  for (unsigned a = 0; a < 0x100; ++a) {
    expectSameDecoding({std::uint8_t(a)});
    for (unsigned b = 0; b < 0x100; ++b) expectSameDecoding({std::uint8_t(a), std::uint8_t(b)});
  }
}

// Here a valid second byte leads into the decoder's shortcut. Overlong forms, surrogates and a bad
// third byte must drop out of it to the general path: E0 80 80 gives the value 0, below 0x800, and
// ends as illegal there.
TEST(CodecUtf8Equivalence, EveryThreeByteInputWithAThreeByteLead) {
  for (unsigned a = 0xE0; a <= 0xEF; ++a) {
    for (unsigned b = 0; b < 0x100; ++b) {
      for (unsigned c = 0; c < 0x100; ++c) {
        expectSameDecoding({std::uint8_t(a), std::uint8_t(b), std::uint8_t(c)});
      }
    }
  }
}

// Continuation bytes at the edges that decide a sequence, with bytes that are none.
constexpr std::array<std::uint8_t, 16> boundaryBytes{
    0x00, 0x41, 0x7F, 0x80, 0x81, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xE0, 0xF0, 0xF8, 0xFF};

// The edges matter after particular leads: 9F and A0 part the legal from the illegal after E0 and
// ED, 8F and 90 after F0 and F4. Shorter sequences leave bytes over, so decoding on after a
// character is compared as well.
TEST(CodecUtf8Equivalence, FourByteInputsOverBoundaryContinuations) {
  for (unsigned lead = 0xC0; lead < 0x100; ++lead) {
    for (std::uint8_t b : boundaryBytes) {
      for (std::uint8_t c : boundaryBytes) {
        for (std::uint8_t d : boundaryBytes) expectSameDecoding({std::uint8_t(lead), b, c, d});
      }
    }
  }
}

TEST(CodecUtf8Equivalence, FiveAndSixByteFormsAndTheirPrefixes) {
  // After FC, 0x84 is the lowest second byte that is not overlong: 4 << 24 is 0x4000000, the
  // decoder's limit for six bytes.
  constexpr std::array<std::uint8_t, 5> tails{0x41, 0x80, 0x84, 0xBF, 0xC0};
  for (unsigned lead = 0xF0; lead < 0x100; ++lead) {
    for (std::size_t n = 0; n < 3125; ++n) {  // every choice of five tail bytes
      Bytes bytes{std::uint8_t(lead)};
      // Reads n as a number in base 5, lowest digit first: n = 7 has the digits 2, 1, 0, 0, 0 and
      // appends 84 80 41 41 41.
      for (std::size_t k = 0, rest = n; k < 5; ++k, rest /= 5) bytes.push_back(tails[rest % 5]);
      // Dropping the last byte each time compares lengths six down to two; single bytes are
      // covered by the one-byte inputs above.
      for (; bytes.size() > 1; bytes.pop_back()) expectSameDecoding(bytes);
    }
  }
}

// A decoding of a whole input cut into blocks, the way standard input is read: the bytes of
// an incomplete sequence are kept and handed in again with the next block.
struct Stream {
  std::u32string chars;
  bool failed;
  // The position in the whole input of the first byte not consumed; 0 when nothing failed, so that
  // equal successes compare equal.
  std::size_t failureOffset;
  bool operator==(const Stream&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Stream& s) {
  out << s.chars.size() << " characters";
  if (s.failed) out << ", failed at " << s.failureOffset;
  return out;
}

// The cuts must ascend and lie within the input; n cuts make n + 1 blocks, and no cuts make one.
// With five bytes, cuts {0, 3} give an empty block, bytes 0 to 2 and bytes 3 to 4. The capacity
// must be at least 1, since with no room the inner loop would see outputFull forever.
Stream decodeInBlocks(Decoder& decoder, const Bytes& input, const std::vector<std::size_t>& cuts,
                      std::size_t capacity) {
  Stream stream{U"", false, 0};
  Bytes pending;
  std::size_t offset = 0;
  std::u32string out(capacity, U'\0');
  for (std::size_t block = 0; block <= cuts.size(); ++block) {
    const std::size_t from = block == 0 ? 0 : cuts[block - 1];
    const std::size_t to = block == cuts.size() ? input.size() : cuts[block];
    pending.insert(pending.end(), input.begin() + from, input.begin() + to);
    // Repeats on the same block while the output fills up; done and incomplete both need the next
    // block.
    for (;;) {
      const CodecResult r = decoder.convert(pending, {out.data(), out.size()});
      stream.chars.append(out, 0, r.produced);
      pending.erase(pending.begin(), pending.begin() + r.consumed);
      // Advanced before the status is looked at, so on a failure it points at the first byte of
      // the illegal sequence.
      offset += r.consumed;
      if (r.status == illegal) return {stream.chars, true, offset};
      if (r.status != outputFull) break;
    }
  }
  // Bytes left at the end are a sequence cut short, which counts as a failure at its first byte:
  // 41 E3 82 fails at offset 1.
  if (!pending.empty()) return {stream.chars, true, offset};
  return stream;
}

// Random text that is mostly UTF-8, with every kind of fault mixed in.
Bytes randomText(std::mt19937& random, std::size_t length) {
  static const std::vector<Bytes> fragments{{0x41},
                                            {0x0A},
                                            {0xC2, 0xA5},
                                            {0xE3, 0x82, 0xAB},
                                            {0xEF, 0xBB, 0xBF},
                                            {0xF0, 0x9F, 0x98, 0x80},
                                            {0xF4, 0x8F, 0xBF, 0xBF},
                                            {0xED, 0x9F, 0xBF},
                                            {0xED, 0xA0, 0x80},
                                            {0xC0, 0xAF},
                                            {0xE0, 0x9F, 0xBF},
                                            {0xF4, 0x90, 0x80, 0x80},
                                            {0xF8, 0x88, 0x80, 0x80, 0x80},
                                            {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80},
                                            {0x80},
                                            {0xBF},
                                            {0xFE},
                                            {0xFF},
                                            {0xE3},
                                            {0xF0, 0x9F}};
  Bytes text;
  // Fragments go in whole, so the text can run up to five bytes past length.
  while (text.size() < length) {
    const unsigned pick = random() % 100;
    if (pick < 40) {
      // 0x5F values from 0x20 on: the printable ASCII characters, 0x20 to 0x7E.
      text.push_back(std::uint8_t(0x20 + random() % 0x5F));
    } else if (pick < 95) {
      const Bytes& f = fragments[random() % fragments.size()];
      text.insert(text.end(), f.begin(), f.end());
    } else {
      text.push_back(std::uint8_t(random()));
    }
  }
  return text;
}

TEST(CodecUtf8Equivalence, RandomInputsInRandomBlocks) {
  // A fixed seed, used with % rather than a library distribution, gives the same inputs on every
  // run.
  std::mt19937 random(20240611);
  const std::unique_ptr<Decoder> builtIn = makeUtf8Decoder();
  for (int round = 0; round < 3000; ++round) {
    const Bytes input = randomText(random, random() % 200);
    std::vector<std::size_t> cuts;
    // Blocks of 1 to 12 bytes, often cutting through a sequence. The first cut is at 0, so a
    // non-empty input starts with an empty block.
    for (std::size_t at = 0; at < input.size(); at += 1 + random() % 12) cuts.push_back(at);
    const std::size_t capacity = 1 + random() % 40;
    // A new iconv decoder for each round, so no state from a failed round carries over; the
    // built-in one has no data members and is reused.
    const std::unique_ptr<Decoder> reference = iconvDecoder("UTF-8");
    const Stream expected = decodeInBlocks(*reference, input, cuts, capacity);
    const Stream actual = decodeInBlocks(*builtIn, input, cuts, capacity);
    ASSERT_EQ(actual, expected) << hex(input) << "in blocks of up to 12, room for " << capacity;
    // Once more, as one block with plenty of room.
    ASSERT_EQ(decodeInBlocks(*builtIn, input, {}, 256), expected) << hex(input);
  }
}

struct EncodeCase {
  const char* codeset;
  // A string object rather than a pointer, so that U+0000 can be part of the text.
  std::u32string chars;
  Encoded expected;
};

// What glibc's iconv gives, as found by running it.
const std::vector<EncodeCase>& encodeCases() {
  // The row of U+0000 and seven U+0080 is exactly one eight-character chunk that starts as ASCII:
  // the built-in encoder must reject the chunk as a whole and go on singly, giving 1 + 7 * 2 = 15
  // bytes.
  static const std::vector<EncodeCase> cases{
      {"UTF-8", U"", {{0, 0, done}, {}}},
      {"UTF-8", U"10 A\n", {{5, 5, done}, {0x31, 0x30, 0x20, 0x41, 0x0A}}},
      {"UTF-8",
       U"\u00A5\u30AB\U0001F600\uFEFF",
       {{4, 12, done}, {0xC2, 0xA5, 0xE3, 0x82, 0xAB, 0xF0, 0x9F, 0x98, 0x80, 0xEF, 0xBB, 0xBF}}},
      {"UTF-8",
       std::u32string(1, U'\0') + std::u32string(7, char32_t(0x80)),
       {{8, 15, done},
        {0x00, 0xC2, 0x80, 0xC2, 0x80, 0xC2, 0x80, 0xC2, 0x80, 0xC2, 0x80, 0xC2, 0x80, 0xC2,
         0x80}}},
      {"UTF-8", std::u32string{U'A', char32_t(0xD800)}, {{1, 1, illegal}, {0x41}}},
      {"UTF-8", std::u32string{char32_t(0xDFFF)}, {{0, 0, illegal}, {}}},
      {"UTF-8", std::u32string{char32_t(0x110000)}, {{0, 0, illegal}, {}}},
      {"UTF-8", std::u32string{char32_t(0xFFFFFFFF)}, {{0, 0, illegal}, {}}},
      {"ANSI_X3.4-1968", U"AB\u00E9C", {{2, 2, illegal}, {0x41, 0x42}}},
      {"EUC-JP", U"\u30AB\u00A5", {{2, 3, done}, {0xA5, 0xAB, 0x5C}}},
      {"ISO-2022-JP", U"A\u30AB", {{2, 6, done}, {0x41, 0x1B, 0x24, 0x42, 0x25, 0x2B}}},
      {"ISO-2022-JP", U"\u00E9", {{0, 0, illegal}, {}}},
  };
  return cases;
}

TEST(CodecEncode, GivesTheBytesUpToWhereItStops) {
  for (const EncodeCase& c : encodeCases()) {
    // Names the row by its expected bytes, since the input may hold values that are not
    // characters.
    SCOPED_TRACE(std::string(c.codeset) + ": " + hex(c.expected.bytes));
    EXPECT_EQ(encode(*iconvEncoder(c.codeset), c.chars), c.expected) << "iconv";
    EXPECT_EQ(encode(*openEncoder(c.codeset), c.chars), c.expected) << "chosen encoder";
  }
}

TEST(CodecEncode, FinishClosesTheShiftState) {
  const std::unique_ptr<Encoder> encoder = iconvEncoder("ISO-2022-JP");
  EXPECT_EQ(finish(*encoder), (Encoded{{0, 0, done}, {}})) << "nothing shifted yet";
  // Run only for its effect: it leaves the encoder shifted to the two-byte set.
  encode(*encoder, U"\u30AB");
  // The failed attempt must write nothing and keep the shift, or the next call could not give all
  // three bytes.
  EXPECT_EQ(finish(*encoder, 2), (Encoded{{0, 0, outputFull}, {}})) << "no room for ESC ( B";
  EXPECT_EQ(finish(*encoder), (Encoded{{0, 3, done}, {0x1B, 0x28, 0x42}}));
  EXPECT_EQ(finish(*encoder), (Encoded{{0, 0, done}, {}})) << "closed already";
  EXPECT_EQ(finish(*makeUtf8Encoder()), (Encoded{{0, 0, done}, {}}));
}

TEST(CodecEncode, StopsWhenTheOutputIsFull) {
  std::array<std::unique_ptr<Encoder>, 2> encoders{makeUtf8Encoder(), iconvEncoder("UTF-8")};
  for (const std::unique_ptr<Encoder>& encoder : encoders) {
    EXPECT_EQ(encode(*encoder, U"A\u30ABB", 0), (Encoded{{0, 0, outputFull}, {}}));
    // After the A two bytes of room remain and U+30AB needs three, so nothing of it is written.
    EXPECT_EQ(encode(*encoder, U"A\u30ABB", 3), (Encoded{{1, 1, outputFull}, {0x41}}));
    EXPECT_EQ(encode(*encoder, U"A\u30ABB", 4),
              (Encoded{{2, 4, outputFull}, {0x41, 0xE3, 0x82, 0xAB}}));
  }
}

TEST(CodecUtf8Equivalence, EncodesEveryCodePointLikeIconv) {
  const std::unique_ptr<Encoder> builtIn = makeUtf8Encoder();
  const std::unique_ptr<Encoder> reference = iconvEncoder("UTF-8");
  std::vector<char32_t> values;
  // Runs one past the last code point and includes the surrogates, so rejection is compared as
  // well as encoding.
  for (char32_t c = 0; c <= 0x110000; ++c) values.push_back(c);
  for (char32_t c : {0x1FFFFFu, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) values.push_back(c);
  for (char32_t c : values) {
    const std::u32string one(1, c);
    const Encoded expected = encode(*reference, one);
    const Encoded actual = encode(*builtIn, one);
    if (actual != expected) {
      ADD_FAILURE() << std::hex << std::uint32_t(c) << ": " << actual << ", iconv " << expected;
    }
  }
}

TEST(CodecUtf8Equivalence, EncodesRandomTextInRandomRoomLikeIconv) {
  std::mt19937 random(7);
  const std::unique_ptr<Encoder> builtIn = makeUtf8Encoder();
  const std::unique_ptr<Encoder> reference = iconvEncoder("UTF-8");
  // Both sides of the length limits (0x7F and 0x80, the last two-byte value 0x7FF, the last
  // three-byte value 0xFFFF), and two values that must be rejected.
  constexpr std::array<char32_t, 11> samples{0,      U'A',   U'\n',   0x7F,   0x80,    0x7FF,
                                             0x30AB, 0xFFFF, 0x1F600, 0xD800, 0x110000};
  for (int round = 0; round < 3000; ++round) {
    std::u32string text;
    for (std::size_t n = random() % 60; n > 0; --n) {
      // About half the characters are letters, so ASCII runs of varying length alternate with the
      // samples.
      text += random() % 2 ? char32_t(U'a' + random() % 26) : samples[random() % samples.size()];
    }
    // From 0 to 39 bytes for up to 59 characters, so the step may end by running out of room, at
    // an illegal value or at the end of the text.
    const std::size_t capacity = random() % 40;
    ASSERT_EQ(encode(*builtIn, text, capacity), encode(*reference, text, capacity))
        << "round " << round;
  }
}

}  // namespace
}  // namespace cli
