// End-to-end tests of kestrum-exe in three locales: C.UTF-8, C (ASCII only) and ja_JP.EUC-JP
// (generated into the build tree). Program text is decoded and encoded in the locale's codeset;
// the program image is raw bytes in every locale.

#include <string>
#include <vector>

#include "tests/cli/kestrum_run.h"
#include "tests/cli/process.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;

// Each test starts kestrum-exe as a child, in mode tb to turn program text into an image or in
// mode bt to turn an image into text, and checks exit status, standard output and standard error.
// The parameterized suites wrap one row at a time into a small program; a call that names no
// locale runs in UTF-8. A failed decoding or encoding is expected to give status 1 and a message
// on standard error, while a malformed image gives status 0 and its message on standard output.
// The tests share no mutable state, so their order does not matter.
const std::string kNoLines(1024, '\0');

// True when `out` is `before` followed by at most a start of `rest`: what a run may have written
// when an error stopped it inside `rest`.
::testing::AssertionResult WrittenUpTo(std::string_view out, std::string_view before,
                                       std::string_view rest) {
  // The subtractions cannot wrap: substr clamps to the length of out, so a prefix equal to before
  // proves that out is at least that long, and && tests this first. With before "10 A\n" and rest
  // "20 B", out "10 A\n20" passes with 2 of the 4 bytes, while "10 A\n20 BD" fails because 5 bytes
  // remain.
  if (out.substr(0, before.size()) == before && out.size() - before.size() <= rest.size() &&
      rest.substr(0, out.size() - before.size()) == out.substr(before.size())) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "stdout is not \"" << escapeBytes(before) << "\" and a start of \"" << escapeBytes(rest)
         << "\"; " << SameBytes(out.substr(0, before.size()), before).message();
}

// gtest prints a row of a table by its name (found by argument-dependent lookup, so it
// stands in the namespace of the rows).
template <typename Row>
requires requires(const Row& row) { row.name; }
// The constraint keeps this template to types with a name member; without it, it would be a
// candidate for other types of this namespace that gtest prints.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// A statement in the locale's encoding and the codes it stands for, in both directions where
// the row is used so.
struct CharRow {
  std::string name;
  std::string text;   // encoded in the locale of the suite
  std::string codes;  // the line's content in the image
};

// ---------------------------------------------------------------------------------------------
// C.UTF-8

class LocaleUtf8TextToCodes : public ::testing::TestWithParam<CharRow> {};

TEST_P(LocaleUtf8TextToCodes, Converts) {
  EXPECT_TRUE(EndedWith(runKestrum({"tb"}, "10 " + GetParam().text + "\n"), 0,
                        imageOf({{10, GetParam().codes}}), ""));
}

// A voiced kana becomes its base code and a mark: ガ gives B6 DE, パ gives CA DF. A character
// without a code becomes one 8F however many bytes encode it: the five in CharactersWithoutCode
// take 2, 4, 3, 3 and 3 bytes and give five codes. The combining mark U+3099 is such a character,
// so カ before it stays B6.
INSTANTIATE_TEST_SUITE_P(
    , LocaleUtf8TextToCodes,
    ::testing::Values(
        CharRow{"Katakana", utf8(U"アカ"), bytes({0xB1, 0xB6})},
        CharRow{"VoicedKatakanaTakesTwoCodes", utf8(U"ガパヴ"),
                bytes({0xB6, 0xDE, 0xCA, 0xDF, 0xB3, 0xDE})},
        CharRow{"HalfWidthKatakana", utf8(U"ｶﾞｰ"), bytes({0xB6, 0xDE, 0xB0})},
        CharRow{"MiddleDots", utf8(U"・･"), bytes({0xA5, 0xA5})},
        CharRow{"Punctuation", utf8(U"「。」、゛゜"), bytes({0xA2, 0xA1, 0xA3, 0xA4, 0xDE, 0xDF})},
        CharRow{"YenSigns", utf8(U"¥￥"), bytes({0xA0, 0xA0})},
        CharRow{"Graphics", utf8(U"\u2003█━▘◢"), bytes({0x80, 0x8F, 0x91, 0x81, 0x9F})},
        CharRow{"CharactersWithoutCode", utf8(U"é\U0001F600\u3000かヵ"),
                bytes({0x8F, 0x8F, 0x8F, 0x8F, 0x8F})},
        CharRow{"CombiningMarkIsNotComposed", utf8(U"カ\u3099"), bytes({0xB6, 0x8F})},
        CharRow{"Mixed", utf8(U"A ガ\U0001F600¥"), bytes({'A', ' ', 0xB6, 0xDE, 0x8F, 0xA0})}),
    rowName<CharRow>);

class LocaleUtf8CodesToText : public ::testing::TestWithParam<CharRow> {};

TEST_P(LocaleUtf8CodesToText, Converts) {
  EXPECT_TRUE(EndedWith(runKestrum({"bt"}, imageOf({{10, GetParam().codes}})), 0,
                        "10 " + GetParam().text + "\n", ""));
}

INSTANTIATE_TEST_SUITE_P(
    , LocaleUtf8CodesToText,
    ::testing::Values(CharRow{"Ascii", utf8(U" !~"), bytes({0x20, 0x21, 0x7E})},
                      CharRow{"Katakana", utf8(U"アカ"), bytes({0xB1, 0xB6})},
                      CharRow{"VoicingMarkStaysSeparate", utf8(U"カ゛ハ゜"),
                              bytes({0xB6, 0xDE, 0xCA, 0xDF})},
                      CharRow{"BothMiddleDots", utf8(U"・・"), bytes({0x90, 0xA5})},
                      CharRow{"YenSign", utf8(U"￥"), bytes({0xA0})},
                      CharRow{"TableEnds", utf8(U"\u2003◢"), bytes({0x80, 0x9F})},
                      CharRow{"CodesWithoutCharacter", utf8(U"███████"),
                              bytes({0x00, 0x09, 0x0D, 0x1F, 0x7F, 0xE0, 0xFF})},
                      CharRow{"LineFeedCodeStaysInLine", utf8(U"A█B"), bytes({'A', 0x0A, 'B'})},
                      CharRow{"FullBlock", utf8(U"█━"), bytes({0x8F, 0x91})}),
    rowName<CharRow>);

// Half-width forms come back full-width, and what comes back converts to itself again.
TEST(LocaleUtf8, RoundTripOfKatakana) {
  const ProcessResult image = runKestrum({"tb"}, "10 " + utf8(U"ｶﾞ・ア") + "\n");
  ASSERT_EQ(image.exitStatus, 0) << image;
  const ProcessResult text = runKestrum({"bt"}, image.out);
  EXPECT_TRUE(EndedWith(text, 0, "10 " + utf8(U"カ゛・ア") + "\n", ""));
  EXPECT_TRUE(EndedWith(runKestrum({"tb"}, text.out), 0, image.out, ""));
}

// lines is the program expected from first and second joined.
struct SplitRow {
  std::string name;
  std::string first;   // written, then a pause with the pipe open
  std::string second;  // written after it
  std::vector<ImageLine> lines;
};

class LocaleUtf8SplitInput : public ::testing::TestWithParam<SplitRow> {};

// A character, a line number or a line end split between two writes to the pipe reads as if
// whole: an incomplete UTF-8 sequence waits for its rest.
TEST_P(LocaleUtf8SplitInput, ReadsAsIfWhole) {
  Process process(kestrumSpec({"tb"}));
  process.write(GetParam().first);
  // write() only queues, so this wait is what sends first down the pipe by itself; without it both
  // parts would be queued together and could reach the child in a single read. The false result
  // also shows that the child waits for more input instead of giving up at the split.
  EXPECT_FALSE(process.waitForExit(milliseconds(200))) << "ended inside a line";
  process.write(GetParam().second);
  process.closeStdin();
  EXPECT_TRUE(EndedWith(process.finish(kHangLimit), 0, imageOf(GetParam().lines), ""));
}

INSTANTIATE_TEST_SUITE_P(
    , LocaleUtf8SplitInput,
    ::testing::Values(
        SplitRow{"AfterFirstByteOfCharacter", "10 \xE3", "\x82\xA2\n", {{10, bytes({0xB1})}}},
        SplitRow{"AfterSecondByteOfCharacter", "10 \xE3\x82", "\xA2\n", {{10, bytes({0xB1})}}},
        SplitRow{"InsideFourByteCharacter", "10 A\xF0\x9F", "\x98\x80\n", {{10, "A\x8F"}}},
        SplitRow{"InsideLineNumber", "1", "0 A\n", {{10, "A"}}},
        SplitRow{"BetweenCrAndLf", "10 A\r", "\n20 B\n", {{10, "A"}, {20, "B"}}}),
    rowName<SplitRow>);

// ---------------------------------------------------------------------------------------------
// C: ASCII only.

TEST(LocaleC, AsciiConvertsBothWays) {
  const std::string image = imageOf({{10, "PRINT \"HI\""}, {20, "GOTO 10"}});
  EXPECT_TRUE(
      EndedWith(runKestrum({"tb"}, "20 GOTO 10\n10 PRINT \"HI\"\n", Locale::kC), 0, image, ""));
  EXPECT_TRUE(
      EndedWith(runKestrum({"bt"}, image, Locale::kC), 0, "10 PRINT \"HI\"\n20 GOTO 10\n", ""));
  EXPECT_TRUE(EndedWith(runKestrum({}, "", Locale::kC), 0, kUsage, ""));
  EXPECT_TRUE(EndedWith(runKestrum({"bt"}, "\x0A", Locale::kC), 0, "err: not enough bytes\n", ""));
}

// offset counts bytes from the start of the whole input, not of the line, to the first byte that
// cannot be decoded.
struct OffsetRow {
  std::string name;
  std::string input;
  std::size_t offset;
};

class LocaleCTextToBinary : public ::testing::TestWithParam<OffsetRow> {};

// Standard output must stay empty even when a good line came first, as in AfterAcceptedLine: no
// partial image comes out. ANSI_X3.4-1968 is the name glibc gives the codeset of the C locale.
TEST_P(LocaleCTextToBinary, CannotDecodeBytesAbove7F) {
  EXPECT_TRUE(EndedWith(runKestrum({"tb"}, GetParam().input, Locale::kC), 1, "",
                        decodeErrorText("ANSI_X3.4-1968", GetParam().offset)));
}

// In KatakanaInStatement the offset is 8, because "10 A\n" takes 5 bytes and "20 " takes 3.
INSTANTIATE_TEST_SUITE_P(, LocaleCTextToBinary,
                         ::testing::Values(OffsetRow{"KatakanaInStatement",
                                                     "10 A\n20 " + utf8(U"アイ") + "\n", 8},
                                           OffsetRow{"HighByteAtStart", "\x80", 0},
                                           OffsetRow{"HalfWidthKanaByte", "10 \xB6\n", 3},
                                           OffsetRow{"AfterAcceptedLine", "10 A\n\xC2\xA5", 5}),
                         rowName<OffsetRow>);

TEST(LocaleC, UndecodableAfterProgramEndIsNoError) {
  // The X where a line number should stand ends the program, so the undecodable bytes after it
  // raise no error.
  EXPECT_TRUE(EndedWith(runKestrum({"tb"}, "10 A\nX" + utf8(U"アイ"), Locale::kC), 0,
                        imageOf({{10, "A"}}), ""));
  // Here the very first line lacks a number, so the 10 A after it is not taken either and the
  // image is the 1024 zero bytes of kNoLines.
  EXPECT_TRUE(EndedWith(runKestrum({"tb"}, "' " + utf8(U"ｹﾞｰﾑ") + "\n10 A\n", Locale::kC), 0,
                        kNoLines, ""));
}

// character is what code stands for in text, written the way the error message names it.
struct EncodeRow {
  std::string name;
  std::string code;
  std::string character;  // as "U+XXXX"
};

class LocaleCBinaryToText : public ::testing::TestWithParam<EncodeRow> {};

// A character that ASCII cannot represent: status 1 after the lines before it have been
// written, and no line after it. The part of its own line before it may or may not have been
// written; nothing else may be.
TEST_P(LocaleCBinaryToText, CannotEncodeCharactersAbove7F) {
  const std::string image =
      imageOf({{30, "C"}, {10, "A"}, {20, "B" + GetParam().code + "D"}, {40, "E"}});
  const ProcessResult result = runKestrum({"bt"}, image, Locale::kC);
  EXPECT_EQ(result.exitStatus, 1) << result;
  EXPECT_EQ(result.err, encodeErrorText(GetParam().character, "ANSI_X3.4-1968")) << result;
  EXPECT_TRUE(WrittenUpTo(result.out, "10 A\n", "20 B")) << result;
}

// CodeWithoutCharacter fails on U+2588, the block shown for codes that have no character: the
// substitute is itself outside ASCII, and no ASCII character takes its place.
INSTANTIATE_TEST_SUITE_P(, LocaleCBinaryToText,
                         ::testing::Values(EncodeRow{"Katakana", bytes({0xB6}), "U+30AB"},
                                           EncodeRow{"CodeWithoutCharacter", bytes({0x01}),
                                                     "U+2588"},
                                           EncodeRow{"Graphic", bytes({0x80}), "U+2003"},
                                           EncodeRow{"MiddleDot", bytes({0x90}), "U+30FB"},
                                           EncodeRow{"YenSign", bytes({0xA0}), "U+FFE5"}),
                         rowName<EncodeRow>);

// Output well past any buffer comes before the unrepresentable character.
TEST(LocaleC, LinesBeforeUnencodableCharacterAreWritten) {
  std::vector<ImageLine> lines;
  std::string text;
  for (int number = 1; number <= 3000; ++number) {
    lines.push_back({static_cast<std::int16_t>(number), "PRINT " + std::to_string(number)});
    text += std::to_string(number) + " PRINT " + std::to_string(number) + "\n";
  }
  lines.push_back({3001, bytes({0xB1})});
  lines.push_back({3002, "END"});
  const ProcessResult result = runKestrum({"bt"}, imageOf(lines), Locale::kC);
  EXPECT_EQ(result.exitStatus, 1) << result;
  EXPECT_EQ(result.err, encodeErrorText("U+30A2", "ANSI_X3.4-1968")) << result;
  EXPECT_TRUE(WrittenUpTo(result.out, text, "3001 "));
}

// ---------------------------------------------------------------------------------------------
// ja_JP.EUC-JP

class LocaleEucJpTextToCodes : public ::testing::TestWithParam<CharRow> {};

TEST_P(LocaleEucJpTextToCodes, Converts) {
  EXPECT_TRUE(EndedWith(runKestrum({"tb"}, "10 " + GetParam().text + "\n", Locale::kEucJp), 0,
                        imageOf({{10, GetParam().codes}}), ""));
}

// ガ as A5 AC gives B6 DE, and so does the half-width pair, in which 8E precedes each kana byte.
// KanjiHasNoCode holds two characters of two bytes each, so it gives two 8F, not four.
INSTANTIATE_TEST_SUITE_P(
    , LocaleEucJpTextToCodes,
    ::testing::Values(
        CharRow{"Ascii", "PRINT 1", "PRINT 1"},
        CharRow{"Katakana", bytes({0xA5, 0xAB, 0xA5, 0xA2}), bytes({0xB6, 0xB1})},
        CharRow{"VoicedKatakana", bytes({0xA5, 0xAC}), bytes({0xB6, 0xDE})},
        CharRow{"HalfWidthKatakana", bytes({0x8E, 0xB6, 0x8E, 0xDE}), bytes({0xB6, 0xDE})},
        CharRow{"MiddleDot", bytes({0xA1, 0xA6}), bytes({0xA5})},
        CharRow{"BoxDrawing", bytes({0xA8, 0xAC}), bytes({0x91})},
        CharRow{"FullWidthYen", bytes({0xA1, 0xEF}), bytes({0xA0})},
        CharRow{"KanjiHasNoCode", bytes({0xB9, 0xDE, 0xA1, 0xA1}), bytes({0x8F, 0x8F})}),
    rowName<CharRow>);

class LocaleEucJpCodesToText : public ::testing::TestWithParam<CharRow> {};

TEST_P(LocaleEucJpCodesToText, Converts) {
  EXPECT_TRUE(EndedWith(runKestrum({"bt"}, imageOf({{10, GetParam().codes}}), Locale::kEucJp), 0,
                        "10 " + GetParam().text + "\n", ""));
}

// No row expects █, because EUC-JP cannot represent it; CannotEncode covers that case. 90 comes
// back as A1 A6, the same bytes that the text direction turns into A5.
INSTANTIATE_TEST_SUITE_P(
    , LocaleEucJpCodesToText,
    ::testing::Values(CharRow{"Katakana", bytes({0xA5, 0xAB, 0xA5, 0xA2}), bytes({0xB6, 0xB1})},
                      CharRow{"VoicingMarkStaysSeparate", bytes({0xA5, 0xAB, 0xA1, 0xAB}),
                              bytes({0xB6, 0xDE})},
                      CharRow{"MiddleDotFromGraphicCode", bytes({0xA1, 0xA6}), bytes({0x90})},
                      CharRow{"BoxDrawing", bytes({0xA8, 0xAC}), bytes({0x91})},
                      CharRow{"FullWidthYen", bytes({0xA1, 0xEF}), bytes({0xA0})}),
    rowName<CharRow>);

TEST(LocaleEucJp, UsageAndFailureLine) {
  EXPECT_TRUE(EndedWith(runKestrum({}, "", Locale::kEucJp), 0, kUsage, ""));
  // The message is plain ASCII, which has the same bytes in EUC-JP, so the expected string needs
  // no encoding.
  EXPECT_TRUE(EndedWith(runKestrum({"bt"}, bytes({0x0A, 0x00, 0x00, 0x01}), Locale::kEucJp), 0,
                        "err: bad format\n", ""));
}

TEST(LocaleEucJp, CannotDecode) {
  // offset points at the first byte of the failing sequence, not at the byte where the failure
  // shows: in the third row the lead byte A5 stands at 3 and the line feed that breaks the pair at
  // 4, and 3 is expected. A lead byte with no partner at the end of input is an error too.
  const struct {
    const char* what;
    std::string input;
    std::size_t offset;
  } rows[] = {
      {"invalid byte after a line", "10 A\n\xFF", 5},
      {"incomplete pair at the end", "10 A\n1\xA5", 6},
      {"lead byte before a line feed", "10 \xA5\n", 3},
      {"incomplete half-width kana at the start", "\x8E", 0},
  };
  for (const auto& row : rows) {
    // Names the row in a failure message, since the loop runs all rows within one test.
    SCOPED_TRACE(row.what);
    EXPECT_TRUE(EndedWith(runKestrum({"tb"}, row.input, Locale::kEucJp), 1, "",
                          decodeErrorText("EUC-JP", row.offset)));
  }
}

TEST(LocaleEucJp, CannotEncode) {
  const struct {
    const char* what;
    int code;
    const char* character;
  } rows[] = {
      {"full block", 0x8F, "U+2588"},
      {"quadrant", 0x81, "U+2598"},
      {"code without character", 0x00, "U+2588"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const ProcessResult result =
        runKestrum({"bt"}, imageOf({{10, bytes({0xB1})}, {20, bytes({row.code})}}), Locale::kEucJp);
    EXPECT_EQ(result.exitStatus, 1) << result;
    EXPECT_EQ(result.err, encodeErrorText(row.character, "EUC-JP")) << result;
    EXPECT_TRUE(WrittenUpTo(result.out, "10 " + bytes({0xA5, 0xA2}) + "\n", "20 ")) << result;
  }
}

// The image holds codes, not an encoding: written in one locale, read in another.
TEST(LocaleEucJp, ImageIsTheSameInEveryLocale) {
  const std::string euc = "10 " + bytes({0xA5, 0xAC, 0xA5, 0xA2}) + "\n";
  const std::string image = imageOf({{10, bytes({0xB6, 0xDE, 0xB1})}});
  EXPECT_TRUE(EndedWith(runKestrum({"tb"}, euc, Locale::kEucJp), 0, image, ""));
  // B6 DE gives カ゛ here, not the ガ that the EUC-JP text held, because the image keeps the mark as
  // a code of its own.
  EXPECT_TRUE(EndedWith(runKestrum({"bt"}, image), 0, "10 " + utf8(U"カ゛ア") + "\n", ""));
}

// ---------------------------------------------------------------------------------------------
// What the messages tell a user about the locale: in the C locale, that its encoding is ASCII;
// for a character-type locale that is not installed, which variable named it. xx_XX.UTF-8 is a
// locale that no system has.

// A run with `variables` as its only locale settings.
ProcessResult runWith(const std::vector<std::string>& variables, std::vector<std::string> args,
                      std::string_view input) {
  ProcessSpec spec = kestrumSpec(std::move(args));
  spec.environment = environmentWith(variables);
  return runProcess(spec, input);
}

const std::string kKanaText = "10 A\n20 " + bytes({0xB6}) + "\n";  // the kana at offset 8
const std::string kKanaImage = imageOf({{10, "A"}, {20, bytes({0xB6})}});
const std::string kKanaUtf8 = "10 A\n20 " + utf8(U"カ") + "\n";

std::string notInstalled(const std::string& variable) {
  return variable +
         " names the locale xx_XX.UTF-8, which is not installed; use an installed UTF-8 locale, "
         "for example LC_ALL=C.UTF-8";
}

struct MessageRow {
  std::string name;
  std::vector<std::string> variables;
  std::string advice;  // what both messages end with
};

class LocaleAdvice : public ::testing::TestWithParam<MessageRow> {};

TEST_P(LocaleAdvice, DecodeAndEncodeErrorsSayWhatToDo) {
  const std::string& advice = GetParam().advice;
  EXPECT_TRUE(EndedWith(runWith(GetParam().variables, {"tb"}, kKanaText), 1, "",
                        "kestrum-exe: cannot decode standard input as ANSI_X3.4-1968 "
                        "(byte offset 8): " +
                            advice + "\n"));
  const ProcessResult encode = runWith(GetParam().variables, {"bt"}, kKanaImage);
  EXPECT_EQ(encode.exitStatus, 1) << encode;
  EXPECT_EQ(encode.err, "kestrum-exe: cannot encode U+30AB as ANSI_X3.4-1968: " + advice + "\n")
      << encode;
  EXPECT_TRUE(WrittenUpTo(encode.out, "10 A\n", "20 ")) << encode;
}

INSTANTIATE_TEST_SUITE_P(
    , LocaleAdvice,
    ::testing::Values(MessageRow{"LcAllC", {"LC_ALL=C"}, std::string(kAsciiAdvice)},
                      MessageRow{"LangPosix", {"LANG=POSIX"}, std::string(kAsciiAdvice)},
                      MessageRow{"NoLocaleVariable", {}, std::string(kAsciiAdvice)},
                      MessageRow{
                          "LcAllNotInstalled", {"LC_ALL=xx_XX.UTF-8"}, notInstalled("LC_ALL")},
                      MessageRow{"LcAllNotInstalledOverInstalledLang",
                                 {"LC_ALL=xx_XX.UTF-8", "LANG=C.UTF-8"},
                                 notInstalled("LC_ALL")},
                      MessageRow{"LcCtypeNotInstalled",
                                 {"LC_CTYPE=xx_XX.UTF-8", "LANG=C.UTF-8"},
                                 notInstalled("LC_CTYPE")},
                      MessageRow{"LangNotInstalled", {"LANG=xx_XX.UTF-8"}, notInstalled("LANG")},
                      MessageRow{"LangNotInstalledAfterEmptyLcAll",
                                 {"LC_ALL=", "LANG=xx_XX.UTF-8"},
                                 notInstalled("LANG")}),
    rowName<MessageRow>);

// A locale that is not installed leaves the C locale, in which ASCII text converts as ever; a
// missing locale for another category than the character type changes nothing for the text.
TEST(LocaleNotInstalled, IsNoErrorOfItsOwn) {
  const struct {
    const char* what;
    std::vector<std::string> variables;
    std::string text;
    std::string image;
  } rows[] = {
      {"ASCII text, LC_ALL not installed", {"LC_ALL=xx_XX.UTF-8"}, "10 A\n", imageOf({{10, "A"}})},
      {"LC_MESSAGES not installed",
       {"LC_MESSAGES=xx_XX.UTF-8", "LANG=C.UTF-8"},
       kKanaUtf8,
       kKanaImage},
      {"LANG not installed under LC_ALL",
       {"LC_ALL=C.UTF-8", "LANG=xx_XX.UTF-8"},
       kKanaUtf8,
       kKanaImage},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_TRUE(EndedWith(runWith(row.variables, {"tb"}, row.text), 0, row.image, ""));
    EXPECT_TRUE(EndedWith(runWith(row.variables, {"bt"}, row.image), 0, row.text, ""));
  }
}

}  // namespace
}  // namespace e2e
