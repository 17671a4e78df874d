#include "converter/charset.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <ios>
#include <ostream>
#include <set>
#include <string>

namespace converter {

// Shows a result as its codes in hex, for failure messages.
static void PrintTo(const Codes& codes, std::ostream* out) {
  *out << std::hex << "{";
  for (int i = 0; i < codes.count && i < 2; ++i) *out << " 0x" << int(codes.code[i]);
  *out << " }" << std::dec;
  if (codes.count != 1 && codes.count != 2) *out << " count " << int(codes.count);
}

namespace {

constexpr Codes one(std::uint8_t code) { return {1, {code, 0}}; }
constexpr Codes two(std::uint8_t first, std::uint8_t second) { return {2, {first, second}}; }

std::string hexOf(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// The interface promises results at compile time.
static_assert(charToBytes(U'\u30AC') == two(0xB6, 0xDE));
static_assert(byteToChar(0x90) == U'\u30FB');

TEST(CharsetCharToBytes, GivesTheCodesOfTheFirstRuleThatFits) {
  struct Case {
    char32_t character;
    Codes codes;
  };
  const Case cases[] = {
      // Below U+0080 the code point itself, control characters and line ends included.
      {U'\u0000', one(0x00)},
      {U'\t', one(0x09)},
      {U'\n', one(0x0A)},
      {U'\r', one(0x0D)},
      {U' ', one(0x20)},
      {U'A', one(0x41)},
      {U'~', one(0x7E)},
      {U'\u007F', one(0x7F)},
      // Latin-1 has no codes, but for the yen sign.
      {U'\u0080', one(0x8F)},
      {U'\u00A0', one(0x8F)},
      {U'\u00A4', one(0x8F)},
      {U'\u00A5', one(0xA0)},
      {U'\u00A6', one(0x8F)},
      {U'\u00E9', one(0x8F)},
      {U'\u00FF', one(0x8F)},
      {U'\uFFE5', one(0xA0)},
      // Graphics; the full block shares its code with every character without one.
      {U'\u2003', one(0x80)},
      {U'\u2598', one(0x81)},
      {U'\u2588', one(0x8F)},
      {U'\u2501', one(0x91)},
      {U'\u25E2', one(0x9F)},
      {U'\u2502', one(0x8F)},  // light vertical: only the heavy lines have codes
      {U'\u2002', one(0x8F)},  // en space
      // The middle dot is found in kanaTable first.
      {U'\u30FB', one(0xA5)},
      {U'\uFF65', one(0xA5)},
      // Half-width forms and their ends.
      {U'\uFF60', one(0x8F)},
      {U'\uFF61', one(0xA1)},
      {U'\uFF66', one(0xA6)},
      {U'\uFF9D', one(0xDD)},
      {U'\uFF9E', one(0xDE)},
      {U'\uFF9F', one(0xDF)},
      {U'\uFFA0', one(0x8F)},
      // Kana, punctuation and the spacing voicing marks; the combining marks have no code.
      {U'\u3002', one(0xA1)},
      {U'\u30F2', one(0xA6)},
      {U'\u30AB', one(0xB6)},
      {U'\u30F3', one(0xDD)},
      {U'\u309B', one(0xDE)},
      {U'\u309C', one(0xDF)},
      {U'\u3099', one(0x8F)},
      {U'\u309A', one(0x8F)},
      // Voiced and semi-voiced katakana: the unvoiced code and the mark's.
      {U'\u30AC', two(0xB6, 0xDE)},
      {U'\u30C5', two(0xC2, 0xDE)},
      {U'\u30D1', two(0xCA, 0xDF)},
      {U'\u30DD', two(0xCE, 0xDF)},
      {U'\u30F4', two(0xB3, 0xDE)},
      {U'\u30F7', two(0xDC, 0xDE)},
      {U'\u30FA', two(0xA6, 0xDE)},
      // Katakana without a code, hiragana, the ideographic space.
      {U'\u30F8', one(0x8F)},  // vi
      {U'\u30F0', one(0x8F)},  // wi
      {U'\u30F5', one(0x8F)},  // small ka
      {U'\u30EE', one(0x8F)},  // small wa
      {U'\u30A0', one(0x8F)},
      {U'\u30FE', one(0x8F)},  // voiced iteration mark
      {U'\u30FF', one(0x8F)},
      {U'\u304B', one(0x8F)},  // hiragana ka
      {U'\u304C', one(0x8F)},  // hiragana ga: not voiced katakana
      {U'\u3000', one(0x8F)},
      // Above U+FFFF: one code, not one per UTF-16 unit.
      {U'\U00010000', one(0x8F)},
      {U'\U0001F600', one(0x8F)},
      {U'\U0010FFFF', one(0x8F)},
      // Not characters at all, still one code.
      {char32_t{0xD800}, one(0x8F)},
      {char32_t{0xDFFF}, one(0x8F)},
      {char32_t{0x110000}, one(0x8F)},
      {char32_t{0xFFFFFFFF}, one(0x8F)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(hexOf(c.character));
    EXPECT_EQ(charToBytes(c.character), c.codes);
    EXPECT_EQ(charToBytesByRules(c.character), c.codes);
  }
}

TEST(CharsetCharToBytes, LookupEqualsTheRulesForEveryValue) {
  const auto check = [](char32_t c) {
    const Codes fast = charToBytes(c);
    const Codes rules = charToBytesByRules(c);
    if (fast == rules) return true;
    ADD_FAILURE() << hexOf(c) << ": lookup " << ::testing::PrintToString(fast) << ", rules "
                  << ::testing::PrintToString(rules);
    return false;
  };
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (!check(c)) break;
  }
  for (char32_t c : {char32_t{0x110000}, char32_t{0x110001}, char32_t{0x7FFFFFFF},
                     char32_t{0x80000000}, char32_t{0xFFFFFFFF}}) {
    check(c);
  }
}

// Over all characters: which codes come out, and how many characters give each alone.
TEST(CharsetCharToBytes, EveryCodeButA90AndE0ToFFIsProduced) {
  std::array<std::size_t, 256> alone{};
  std::set<char32_t> givingTwo;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const Codes codes = charToBytes(c);
    ASSERT_TRUE(codes.count == 1 || codes.count == 2) << hexOf(c);
    if (codes.count == 1) {
      ++alone[codes.code[0]];
    } else {
      givingTwo.insert(c);
    }
  }
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    if (code == 0x8F) {
      EXPECT_GT(alone[code], 1'000'000u);
    } else if (code == 0x90 || code >= 0xE0) {
      EXPECT_EQ(alone[code], 0u);  // never produced
    } else if (code >= 0xA0) {
      EXPECT_EQ(alone[code], 2u);  // a full-width and a half-width form, or the two yen signs
    } else {
      EXPECT_EQ(alone[code], 1u);
    }
  }
  std::set<char32_t> voiced;
  for (const VoicedKana& entry : voicedKanaTable) voiced.insert(entry.character);
  EXPECT_EQ(givingTwo, voiced);
}

TEST(CharsetStatementToBytes, AppendsTheCodesOfEachCharacterInOrder) {
  struct Case {
    const char* name;
    std::u32string statement;
    Bytes bytes;
  };
  const Case cases[] = {
      {"empty", U"", {}},
      {"ASCII", U"PRINT \"HI\"", {0x50, 0x52, 0x49, 0x4E, 0x54, 0x20, 0x22, 0x48, 0x49, 0x22}},
      {"mixed", U"\u0041\u30AC\U0001F600\u00A5", {0x41, 0xB6, 0xDE, 0x8F, 0xA0}},
      {"combining mark stays apart", U"\u30AB\u3099", {0xB6, 0x8F}},
      {"half-width voiced ka", U"\uFF76\uFF9E", {0xB6, 0xDE}},
      {"surrogate values one code each",
       std::u32string{char32_t{0xD83D}, char32_t{0xDE00}},
       {0x8F, 0x8F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(statementToBytes(c.statement), c.bytes);
  }
}

TEST(CharsetStatementToBytes, LongStatementsAreNotCut) {
  EXPECT_EQ(statementToBytes(std::u32string(300, U'A')), Bytes(300, 0x41));
  Bytes pairs;
  for (int i = 0; i < 300; ++i) pairs.insert(pairs.end(), {0xCA, 0xDF});
  EXPECT_EQ(statementToBytes(std::u32string(300, U'\u30D1')), pairs);
}

TEST(CharsetByteToChar, GivesTheCharacterOfEachCode) {
  struct Case {
    std::uint8_t code;
    char32_t character;
  };
  const Case cases[] = {
      {0x00, U'\u2588'}, {0x09, U'\u2588'}, {0x0A, U'\u2588'}, {0x0D, U'\u2588'}, {0x1F, U'\u2588'},
      {0x20, U' '},      {0x41, U'A'},      {0x7E, U'~'},      {0x7F, U'\u2588'}, {0x80, U'\u2003'},
      {0x8F, U'\u2588'}, {0x90, U'\u30FB'}, {0x91, U'\u2501'}, {0x9F, U'\u25E2'}, {0xA0, U'\uFFE5'},
      {0xA5, U'\u30FB'}, {0xA6, U'\u30F2'}, {0xB6, U'\u30AB'}, {0xDD, U'\u30F3'}, {0xDE, U'\u309B'},
      {0xDF, U'\u309C'}, {0xE0, U'\u2588'}, {0xFF, U'\u2588'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    EXPECT_EQ(byteToChar(c.code), c.character);
  }
}

TEST(CharsetByteToChar, ByRangeOfCodes) {
  std::set<char32_t> distinct;
  for (int value = 0; value < 256; ++value) {
    SCOPED_TRACE(value);
    const auto code = static_cast<std::uint8_t>(value);
    const char32_t c = byteToChar(code);
    EXPECT_EQ(c, byteToCharByRules(code));
    if (code >= 0x20 && code <= 0x7E) {
      EXPECT_EQ(c, char32_t(code));
    } else if (code >= 0x80 && code <= 0x9F) {
      EXPECT_EQ(c, graphicTable[code - 0x80].character);
    } else if (code >= 0xA0 && code <= 0xDF) {
      EXPECT_EQ(c, kanaTable[code - 0xA0].character);
    } else {
      EXPECT_EQ(c, U'\u2588');
    }
    // Never a control character, a line end, a surrogate or beyond the BMP.
    EXPECT_GE(c, U'\u0020');
    EXPECT_NE(c, U'\u007F');
    EXPECT_TRUE(c < 0xD800 || c > 0xDFFF);
    EXPECT_LE(c, U'\uFFE5');
    distinct.insert(c);
  }
  EXPECT_EQ(distinct.size(), 190u);
}

// A code written as its character and read back.
Codes thereAndBack(std::uint8_t code) { return charToBytes(byteToChar(code)); }

TEST(CharsetRoundTrip, CodesComeBackAsThemselvesOrAsA5Or8F) {
  for (int value = 0; value < 256; ++value) {
    SCOPED_TRACE(value);
    const auto code = static_cast<std::uint8_t>(value);
    Codes expected = one(code);
    if (code == 0x90) expected = one(0xA5);
    if (code < 0x20 || code == 0x7F || code >= 0xE0) expected = one(0x8F);
    EXPECT_EQ(thereAndBack(code), expected);
    // A second time changes nothing.
    EXPECT_EQ(thereAndBack(thereAndBack(code).code[0]), expected);
  }
}

TEST(CharsetRoundTrip, CharactersComeBackAsThemselves) {
  for (int value = 0; value < 256; ++value) {
    const char32_t c = byteToChar(static_cast<std::uint8_t>(value));
    SCOPED_TRACE(hexOf(c));
    const Codes codes = charToBytes(c);
    ASSERT_EQ(codes.count, 1);
    EXPECT_EQ(byteToChar(codes.code[0]), c);
  }
}

}  // namespace
}  // namespace converter
