// End-to-end tests of kestrum-exe: dispatch and usage text, the "tb" and "bt" conversions, how
// far standard input is read, and the endings for input and output errors. Every run is in
// C.UTF-8 unless a test says otherwise; the locale-specific behaviour is in locale_test.cpp.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/kestrum_run.h"
#include "tests/cli/process.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;

// Long enough for a command that wrongly stops early to have stopped, so that "still running
// afterwards" means it is waiting for input.
constexpr milliseconds kSettle{300};

const std::string kNoLines(1024, '\0');

std::string repeat(std::string_view piece, std::size_t count) {
  std::string result;
  for (std::size_t i = 0; i < count; ++i) result += piece;
  return result;
}

std::string errLine(std::string_view message) { return "err: " + std::string(message) + "\n"; }

// A descriptor that closes itself; the tests open files and directories as standard streams.
class Fd {
 public:
  explicit Fd(const std::string& path, int flags) : fd_(open(path.c_str(), flags | O_CLOEXEC)) {
    if (fd_ < 0) throw std::runtime_error("cannot open " + path);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { close(fd_); }
  int get() const { return fd_; }

 private:
  int fd_;
};

// A fresh directory under the system's temporary directory, removed with all it holds.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrum-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// gtest prints a row of a table by its name (found by argument-dependent lookup, so it
// stands in the namespace of the rows).
template <typename Row>
requires requires(const Row& row) { row.name; }
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// ---------------------------------------------------------------------------------------------
// Dispatch and the usage text.

struct ArgsRow {
  std::string name;
  std::vector<std::string> args;
};

class CommandUsage : public ::testing::TestWithParam<ArgsRow> {};

// The usage text for anything but exactly "bt" or "tb" first. Standard input is a regular file
// shared with this process, so its offset shows whether the command read any of it.
TEST_P(CommandUsage, WritesUsageAndReadsNothing) {
  TempDir dir;
  const std::string inputPath = (dir.path() / "input").string();
  {
    Fd file(inputPath, O_WRONLY | O_CREAT | O_TRUNC);
    ASSERT_EQ(::write(file.get(), "10 A\n", 5), 5);
  }
  Fd input(inputPath, O_RDONLY);
  ProcessSpec spec = kestrumSpec(GetParam().args);
  spec.stdinFd = input.get();
  const ProcessResult result = runProcess(spec, "");
  EXPECT_TRUE(EndedWith(result, 0, kUsage, ""));
  EXPECT_EQ(lseek(input.get(), 0, SEEK_CUR), 0) << "the command read its standard input";
}

INSTANTIATE_TEST_SUITE_P(
    , CommandUsage,
    ::testing::Values(ArgsRow{"NoArgument", {}}, ArgsRow{"Empty", {""}},
                      ArgsRow{"UpperCaseBT", {"BT"}}, ArgsRow{"MixedCaseTb", {"Tb"}},
                      ArgsRow{"MixedCasebT", {"bT"}}, ArgsRow{"LeadingSpace", {" bt"}},
                      ArgsRow{"TrailingSpace", {"tb "}}, ArgsRow{"TrailingNewline", {"bt\n"}},
                      ArgsRow{"Prefix", {"b"}}, ArgsRow{"Longer", {"tbx"}},
                      ArgsRow{"Reversed", {"tbt"}}, ArgsRow{"Help", {"--help"}},
                      ArgsRow{"Dash", {"-"}}, ArgsRow{"CommandSecondBt", {"x", "bt"}},
                      ArgsRow{"CommandSecondTb", {"", "tb"}}),
    rowName<ArgsRow>);

// The usage text must not wait for input: standard input is a pipe that stays open.
TEST(CommandUsageInput, EndsAtOnceWhileStdinStaysOpen) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"x", "tb"}}) {
    SCOPED_TRACE(args.empty() ? "no argument" : "x tb");
    EXPECT_TRUE(EndedWith(runProcess(kestrumSpec(args), "10 A\n", true), 0, kUsage, ""));
  }
}

TEST(CommandArguments, FurtherArgumentsChangeNothing) {
  const std::string image = imageOf({{10, "A"}, {20, "B"}});
  EXPECT_TRUE(EndedWith(runKestrum({"tb", "bt"}, "20 B\n10 A\n"), 0, image, ""));
  EXPECT_TRUE(EndedWith(runKestrum({"tb", "x", "--help", ""}, "20 B\n10 A\n"), 0, image, ""));
  EXPECT_TRUE(EndedWith(runKestrum({"bt", "tb"}, image), 0, "10 A\n20 B\n", ""));
  EXPECT_TRUE(EndedWith(runKestrum({"bt", "bt", "-"}, image), 0, "10 A\n20 B\n", ""));
}

// ---------------------------------------------------------------------------------------------
// "tb": program text to program image.

struct TextRow {
  std::string name;
  std::string input;
  std::vector<ImageLine> lines;  // the image's lines, sorted
};

class CommandTextToBinary : public ::testing::TestWithParam<TextRow> {};

TEST_P(CommandTextToBinary, WritesImageOfSortedLines) {
  const ProcessResult result = runKestrum({"tb"}, GetParam().input);
  EXPECT_TRUE(EndedWith(result, 0, imageOf(GetParam().lines), ""));
}

std::vector<TextRow> textRows() {
  const std::string a252(252, 'A');
  return {
      {"EmptyInput", "", {}},
      {"OneLine", "10 PRINT 1\n", {{10, "PRINT 1"}}},
      {"SortedByNumber", "20 B\n10 A\n", {{10, "A"}, {20, "B"}}},
      {"EqualNumbersKeepInputOrder",
       "30 C\n10 first\n10 second\n",
       {{10, "first"}, {10, "second"}, {30, "C"}}},
      {"NumberWrapsToSigned16Bits", "40000 X\n10 A\n", {{-25536, "X"}, {10, "A"}}},
      {"SignedOrderAfterWrapping",
       "65535 M\n1 Z\n32768 N\n70000 W\n",
       {{-32768, "N"}, {-1, "M"}, {1, "Z"}, {4464, "W"}}},
      {"LeadingZeros", "0010 A\n", {{10, "A"}}},
      {"CrLfLineEnds", "10 A\r\n20 B\r\n", {{10, "A"}, {20, "B"}}},
      {"SpacesAfterSeparatorBelongToStatement", "10  A \n", {{10, " A "}}},
      {"ControlCharactersKept", "10 A\tB\x01\n", {{10, "A\tB\x01"}}},
      {"NulCharacterKept", std::string("10 A\0B\n", 7), {{10, std::string("A\0B", 3)}}},
      {"OddContentIsPadded", "10 ABC\n", {{10, "ABC"}}},
      {"ContentOf254Codes", "10 " + std::string(254, 'A') + "\n", {{10, std::string(254, 'A')}}},
      {"RecordsFillImageExactly",
       repeat("1 " + a252 + "\n", 4),
       {{1, a252}, {1, a252}, {1, a252}, {1, a252}}},
      {"RecordsBeyond1024Bytes",
       repeat("7 " + a252 + "\n", 5),
       {{7, a252}, {7, a252}, {7, a252}, {7, a252}, {7, a252}}},
      {"EmptyFirstLine", "\n10 A\n", {}},
      {"FirstLineIsComment", "' header\n10 A\n", {}},
      {"LeadingSpace", " 10 A\n", {}},
      {"ByteOrderMark",
       "\xEF\xBB\xBF"
       "10 A\n",
       {}},
      {"StopsAtEmptyLine", "10 A\n\n20 B\n", {{10, "A"}}},
      {"StopsAtLetter", "10 A\nREM\n20 B\n", {{10, "A"}}},
      {"StopsAtTabAfterNumber", "10 A\n20\tB\n30 C\n", {{10, "A"}}},
      {"StopsAtEmptyStatement", "10 A\n20 \n30 C\n", {{10, "A"}}},
      {"StopsAtCrWithoutLf", "10 A\n20 B\rC\n30 D\n", {{10, "A"}}},
      {"StopsAtSign", "10 A\n-20 B\n", {{10, "A"}}},
      {"KeepsLastLineWithoutLineEnd", "10 A\n20 B", {{10, "A"}, {20, "B"}}},
      {"KeepsOnlyLineWithoutLineEnd", "10 A", {{10, "A"}}},
      {"KeepsLastLineWithoutLineEndAfterCrLf", "10 A\r\n20 B", {{10, "A"}, {20, "B"}}},
      {"SortsLastLineWithoutLineEnd", "20 B\n10 A", {{10, "A"}, {20, "B"}}},
      {"DropsLastLineEndingInCr", "10 A\n20 B\r", {{10, "A"}}},
      {"StopsAtNumberAtEnd", "10 A\n20", {{10, "A"}}},
      {"StopsAtEmptyStatementAtEnd", "10 A\n20 ", {{10, "A"}}},
      {"NegativeNumbersAreStored", "10 B\n65535 A\n32768 C", {{-32768, "C"}, {-1, "A"}, {10, "B"}}},
      {"LineZeroAfterTheEndIsIgnored", "10 A\n\n0 B\n", {{10, "A"}}},
      {"UndecodableAfterRejectingLetter", "10 A\nX\xFF\xFE", {{10, "A"}}},
      {"UndecodableAfterRejectingTab", "10 A\n1\t\xFF", {{10, "A"}}},
      {"UndecodableAfterEmptyLine", "10 A\n\n\xFF", {{10, "A"}}},
      {"UndecodableAfterCrRejects", "10 A\rX\xFF", {}},
      {"IncompleteSequenceAfterEnd", "10 A\nX\xE3\x82", {{10, "A"}}},
      {"TooLongLineAfterEndIsIgnored", "10 A\n\n20 " + std::string(300, 'B') + "\n", {{10, "A"}}},
  };
}

INSTANTIATE_TEST_SUITE_P(, CommandTextToBinary, ::testing::ValuesIn(textRows()), rowName<TextRow>);

// The layout spelled out byte by byte, independently of the image builder used elsewhere.
TEST(CommandTextToBinaryBytes, WritesRecordLayout) {
  EXPECT_TRUE(EndedWith(runKestrum({"tb"}, "10 A\n"), 0,
                        bytes({0x0A, 0x00, 0x02, 0x41, 0x00, 0x00}) + std::string(1018, '\0'), ""));
  EXPECT_TRUE(EndedWith(runKestrum({"tb"}, "300 AB\n65535 XYZ\n"), 0,
                        bytes({0xFF, 0xFF, 0x04, 'X', 'Y', 'Z', 0x00, 0x00,  //
                               0x2C, 0x01, 0x02, 'A', 'B', 0x00}) +
                            std::string(1010, '\0'),
                        ""));
  EXPECT_TRUE(EndedWith(runKestrum({"tb"}, "32768 A\n32767 B\n"), 0,
                        bytes({0x00, 0x80, 0x02, 'A', 0x00, 0x00,  //
                               0xFF, 0x7F, 0x02, 'B', 0x00, 0x00}) +
                            std::string(1012, '\0'),
                        ""));
}

// The bundled example, a short game with katakana, heavy lines, a triangle and a block, is in
// the form the converter writes (sorted, LF, no voiced or half-width katakana): its text comes
// back byte for byte.
TEST(CommandExample, ConvertsTheBundledProgramThereAndBack) {
  const std::string listing = readFile(std::string(KESTRUM_EXAMPLES_DIR) + "/yokero.bas");
  const TextScan scan = scanProgramText(listing, false);
  ASSERT_EQ(scan.lines.size(), 11u) << "every line of the example is a program line";

  const ProcessResult image = runKestrum({"tb"}, listing);
  ASSERT_EQ(image.exitStatus, 0) << image;
  std::string why;
  const auto lines = parseWrittenImage(image.out, &why);
  ASSERT_TRUE(lines.has_value()) << why;
  ASSERT_EQ(lines->size(), scan.lines.size());
  for (std::size_t i = 0; i < lines->size(); ++i) {
    EXPECT_EQ((*lines)[i].number, scan.lines[i].number) << "line " << i;
  }
  // 20 LC 9,0:?"━━ ヨケロ! ━━"
  EXPECT_EQ((*lines)[1].content, "LC 9,0:?\"" + bytes({0x91, 0x91, ' ', 0xD6, 0xB9, 0xDB}) + "! " +
                                     bytes({0x91, 0x91}) + "\"");

  EXPECT_TRUE(EndedWith(runKestrum({"bt"}, image.out), 0, listing, ""));
}

// Many lines in reverse order: the input and the image both exceed any pipe buffer.
TEST(CommandTextToBinaryBytes, LargeProgram) {
  std::string text;
  std::vector<ImageLine> lines;
  for (int number = 20000; number >= 1; --number) {
    text += std::to_string(number) + " PRINT " + std::to_string(number) + "\n";
  }
  for (int number = 1; number <= 20000; ++number) {
    lines.push_back({static_cast<std::int16_t>(number), "PRINT " + std::to_string(number)});
  }
  EXPECT_TRUE(EndedWith(runKestrum({"tb"}, text), 0, imageOf(lines), ""));
}

struct DecodeRow {
  std::string name;
  std::string input;
  std::size_t offset;
};

class CommandTextToBinaryUndecodable : public ::testing::TestWithParam<DecodeRow> {};

// Input the reader still needs but cannot decode: status 1, nothing on stdout.
TEST_P(CommandTextToBinaryUndecodable, ReportsByteOffset) {
  EXPECT_TRUE(EndedWith(runKestrum({"tb"}, GetParam().input), 1, "",
                        decodeErrorText("UTF-8", GetParam().offset)));
}

INSTANTIATE_TEST_SUITE_P(
    , CommandTextToBinaryUndecodable,
    ::testing::Values(
        DecodeRow{"AtStart", "\xFF", 0}, DecodeRow{"AfterAcceptedLine", "10 A\n\xFF", 5},
        DecodeRow{"InsideLineNumber", "10 A\n1\xFF", 6},
        DecodeRow{"AfterNumber", "10\xFF 20 A\n", 2}, DecodeRow{"AfterSeparator", "10 \xFF\n", 3},
        DecodeRow{"InsideStatement",
                  "10 AB\xFF"
                  "C\n",
                  5},
        DecodeRow{"InsideRejectedLineBeforeItsEnd", "10 A\n20 B\xFF\rX", 9},
        DecodeRow{"AfterCr", "10 A\r\xFF", 5},
        DecodeRow{"IncompleteSequenceAtEnd", "10 A\n\xE3\x82", 5},
        DecodeRow{"IncompleteSequenceInsideStatementAtEnd", "10 A\xF0\x9F\x98", 4},
        DecodeRow{"BadContinuationByte", "10 A\n1\xE3\x41\n", 6},
        DecodeRow{"EncodedSurrogate", "10 \xED\xA0\x80\n", 3},
        DecodeRow{"OverlongEncoding", "10 \xC0\x80\n", 3},
        DecodeRow{"AboveUnicodeRange", "10 \xF4\x90\x80\x80\n", 3},
        DecodeRow{"OffsetCountsBytesNotCharacters", "10 \xE3\x82\xA2\xE3\x82\xA4\n\xFF", 10}),
    rowName<DecodeRow>);

// The offset is counted over the whole input, not within one block of it.
TEST(CommandTextToBinaryBytes, ReportsOffsetFarIntoInput) {
  const std::string lines = repeat("10 AAAAAAAA\n", 20000);
  EXPECT_TRUE(
      EndedWith(runKestrum({"tb"}, lines + "\xFF"), 1, "", decodeErrorText("UTF-8", lines.size())));
  EXPECT_TRUE(EndedWith(runKestrum({"tb"}, lines + "1\xE3\x82"), 1, "",
                        decodeErrorText("UTF-8", lines.size() + 1)));
}

struct LongRow {
  std::string name;
  std::string input;
  std::string description;
};

class CommandTextToBinaryTooLong : public ::testing::TestWithParam<LongRow> {};
class CommandTextToBinaryUnstorable : public ::testing::TestWithParam<LongRow> {};

// A statement of more than 254 codes cannot be written as a record: status 1, no image at all.
TEST_P(CommandTextToBinaryTooLong, ReportsLine) {
  EXPECT_TRUE(
      EndedWith(runKestrum({"tb"}, GetParam().input), 1, "", errorText(GetParam().description)));
}

INSTANTIATE_TEST_SUITE_P(
    , CommandTextToBinaryTooLong,
    ::testing::Values(LongRow{"ThreeHundredCodes", "10 A\n20 " + std::string(300, 'B') + "\n",
                              "line 20 is too long: 300 codes, a line holds at most 254"},
                      LongRow{"OneOverTheLimit", "20 " + std::string(255, 'B') + "\n30 C\n",
                              "line 20 is too long: 255 codes, a line holds at most 254"},
                      // Each voiced katakana takes two codes: 150 characters are 300 codes.
                      LongRow{"CountsCodesNotCharacters",
                              "20 " + repeat("\xE3\x82\xAC", 150) + "\n",
                              "line 20 is too long: 300 codes, a line holds at most 254"},
                      LongRow{"LastLineWithoutLineEnd", "10 A\n20 " + std::string(300, 'B'),
                              "line 20 is too long: 300 codes, a line holds at most 254"}),
    rowName<LongRow>);

// A line numbered 0 (65536, 131072, ... as numbers wrap) would read as the end of the program:
// status 1 and no image at all. Of two unstorable lines, the first in line order is named.
TEST_P(CommandTextToBinaryUnstorable, ReportsLine) {
  EXPECT_TRUE(
      EndedWith(runKestrum({"tb"}, GetParam().input), 1, "", errorText(GetParam().description)));
}

const std::string kLineZero =
    "a line numbered 0 cannot be stored: an image ends its program at line number 0 (line "
    "numbers are kept modulo 65536)";

INSTANTIATE_TEST_SUITE_P(
    , CommandTextToBinaryUnstorable,
    ::testing::Values(
        LongRow{"LineZero", "0 A\n", kLineZero},
        LongRow{"LineZeroAfterOthers", "10 B\n0 A\n20 C\n", kLineZero},
        LongRow{"LineZeroWithoutLineEnd", "10 B\n0 A", kLineZero},
        LongRow{"NumberWrappingToZero", "10 B\n65536 A\n", kLineZero},
        LongRow{"LeadingZeros", "00000 A\n", kLineZero},
        LongRow{"TwiceWrappingToZero", "131072 A\n", kLineZero},
        LongRow{"LineZeroBeforeTooLongLine", "20 " + std::string(300, 'B') + "\n0 A\n", kLineZero},
        LongRow{"TooLongLineBeforeLineZero", "0 A\n40000 " + std::string(300, 'B') + "\n",
                "line -25536 is too long: 300 codes, a line holds at most 254"}),
    rowName<LongRow>);

// ---------------------------------------------------------------------------------------------
// "bt": program image to program text.

struct ImageRow {
  std::string name;
  std::string input;
  std::string text;
};

class CommandBinaryToText : public ::testing::TestWithParam<ImageRow> {};

TEST_P(CommandBinaryToText, WritesSortedText) {
  EXPECT_TRUE(EndedWith(runKestrum({"bt"}, GetParam().input), 0, GetParam().text, ""));
}

std::vector<ImageRow> imageRows() {
  const std::string a252(252, 'A');
  const std::string threeCodes = bytes({0x0A, 0x00, 0x04, 'A', 'B', 'C', 0x00, 0x00});
  return {
      {"EmptyInput", "", ""},
      {"EmptyImage", kNoLines, ""},
      {"OneLine", imageOf({{10, "PRINT 1"}}), "10 PRINT 1\n"},
      {"NegativeNumbersFirst", imageOf({{5, "A"}, {-1, "B"}}), "-1 B\n5 A\n"},
      {"ExtremeNumbers", imageOf({{32767, "X"}, {-32768, "Y"}}), "-32768 Y\n32767 X\n"},
      {"EqualNumbersKeepImageOrder", imageOf({{20, "X"}, {10, "A"}, {20, "Y"}}),
       "10 A\n20 X\n20 Y\n"},
      {"LeadingSpacesKept", imageOf({{10, "  A"}}), "10   A\n"},
      {"EmptyContent", bytes({0x0A, 0x00, 0x00, 0x00}), "10 \n"},
      {"EndOfInputEndsProgram", bytes({0x00, 0x01, 0x02, 'A', 'B', 0x00}), "256 AB\n"},
      {"EvenFieldLosesTrailingZero", bytes({0xFF, 0xFF, 0x02, 'A', 0x00, 0x00}), "-1 A\n"},
      {"ZeroCodeInsideContent", bytes({0x0A, 0x00, 0x04, 'A', 0x00, 'B', 0x00, 0x00}),
       "10 A\xE2\x96\x88"
       "B\n"},
      {"OnlyOneTrailingZeroDropped", bytes({0x0A, 0x00, 0x02, 0x00, 0x00, 0x00}),
       "10 \xE2\x96\x88\n"},
      {"OddLengthAccepted", bytes({0x0A, 0x00, 0x03, 'A', 'B', 'C', 0x00}), "10 ABC\n"},
      {"NonZeroPadIsContent", bytes({0x0A, 0x00, 0x04, 'A', 'B', 'C', 'X', 0x00}), "10 ABCX\n"},
      {"BytesAfterZeroNumberIgnored", threeCodes + bytes({0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x07}),
       "10 ABC\n"},
      {"RecordsAfterZeroNumberIgnored",
       record(10, "A") + bytes({0x00, 0x00}) + record(20, "B") + kNoLines, "10 A\n"},
      {"GarbageAfterFullImageIgnored", imageOf({{10, "A"}}) + bytes({0xFF, 0xFE, 0x80, 0x0A}),
       "10 A\n"},
      {"RecordsBeyond1024Bytes", imageOf({{5, a252}, {4, a252}, {3, a252}, {2, a252}, {1, a252}}),
       "1 " + a252 + "\n2 " + a252 + "\n3 " + a252 + "\n4 " + a252 + "\n5 " + a252 + "\n"},
  };
}

INSTANTIATE_TEST_SUITE_P(, CommandBinaryToText, ::testing::ValuesIn(imageRows()),
                         rowName<ImageRow>);

TEST(CommandBinaryToTextLarge, ManyRecords) {
  std::vector<ImageLine> lines;
  std::string text;
  for (int number = 5000; number >= 1; --number) {
    lines.push_back({static_cast<std::int16_t>(number), "PRINT " + std::to_string(number)});
  }
  for (int number = 1; number <= 5000; ++number) {
    text += std::to_string(number) + " PRINT " + std::to_string(number) + "\n";
  }
  EXPECT_TRUE(EndedWith(runKestrum({"bt"}, imageOf(lines)), 0, text, ""));
}

class CommandBinaryToTextMalformed : public ::testing::TestWithParam<ImageRow> {};

// A malformed image: the failure line alone on stdout, none of the lines before the fault,
// status 0.
TEST_P(CommandBinaryToTextMalformed, WritesFailureLineAlone) {
  EXPECT_TRUE(EndedWith(runKestrum({"bt"}, GetParam().input), 0, GetParam().text, ""));
}

std::vector<ImageRow> malformedRows() {
  const std::string threeCodes = bytes({0x0A, 0x00, 0x04, 'A', 'B', 'C', 0x00, 0x00});
  std::vector<ImageRow> rows;
  for (std::size_t cut = 1; cut < threeCodes.size(); ++cut) {
    rows.push_back({"RecordCutAfter" + std::to_string(cut) + "Bytes", threeCodes.substr(0, cut),
                    errLine("not enough bytes")});
  }
  const std::string good = record(10, "A") + record(20, "B");
  const std::string a252(252, 'A');
  const std::string big = record(1, a252) + record(2, a252) + record(3, a252) + record(4, a252);
  const std::string badRecord = bytes({0x14, 0x00, 0x02, 'B', 0x00, 0x01});
  rows.insert(
      rows.end(),
      {
          {"ZeroNumberCutAfterFirstByte", threeCodes + bytes({0x00}), errLine("not enough bytes")},
          {"BadTerminator", bytes({0x0A, 0x00, 0x04, 'A', 'B', 'C', 0x00, 0x07}),
           errLine("bad format")},
          {"BadTerminatorAfterGoodRecords",
           good + bytes({0x1E, 0x00, 0x02, 'C', 0x00, 0x01}) + kNoLines, errLine("bad format")},
          {"CutAfterGoodRecords", good + bytes({0x1E, 0x00, 0x04, 'C'}),
           errLine("not enough bytes")},
          {"BadTerminatorBeyond1024Bytes", big + bytes({0x05, 0x00, 0x00, 0x09}),
           errLine("bad format")},
          {"CutBeyond1024Bytes", big + bytes({0x05, 0x00}), errLine("not enough bytes")},
          // More good records than a pipe holds: none of them may be written before the fault.
          {"BadTerminatorAfterManyRecords", repeat(record(10, "PRINT 12345"), 8000) + badRecord,
           errLine("bad format")},
      });
  return rows;
}

INSTANTIATE_TEST_SUITE_P(, CommandBinaryToTextMalformed, ::testing::ValuesIn(malformedRows()),
                         rowName<ImageRow>);

// ---------------------------------------------------------------------------------------------
// How far standard input is read: standard input is a pipe that this process keeps open.

// The text reader has its result once a line is rejected; the command must not wait for EOF.
TEST(CommandOpenInput, TextEndsAtRejectedLineWithoutEof) {
  const std::string image = imageOf({{10, "A"}, {20, "B"}});
  for (const char* input : {"20 B\n10 A\n\n", "20 B\n10 A\nX", "20 B\n10 A\n30\t"}) {
    SCOPED_TRACE(escapeBytes(input));
    EXPECT_TRUE(EndedWith(runProcess(kestrumSpec({"tb"}), input, true), 0, image, ""));
  }
}

struct PendingRow {
  std::string name;
  std::string args;
  std::string input;   // written, then the pipe stays open
  std::string output;  // once the pipe has been closed
};

class CommandPendingInput : public ::testing::TestWithParam<PendingRow> {};

// While the reader still needs input the command keeps running; closing the pipe ends it.
TEST_P(CommandPendingInput, WaitsWhileReaderNeedsInput) {
  Process process(kestrumSpec({GetParam().args}));
  process.write(GetParam().input);
  EXPECT_FALSE(process.waitForExit(kSettle)) << "ended before its input did";
  EXPECT_EQ(process.outSoFar(), "") << "wrote before its reader had the result";
  process.closeStdin();
  EXPECT_TRUE(EndedWith(process.finish(kHangLimit), 0, GetParam().output, ""));
}

INSTANTIATE_TEST_SUITE_P(
    , CommandPendingInput,
    ::testing::Values(PendingRow{"TextInsideStatement", "tb", "10 PRINT", imageOf({{10, "PRINT"}})},
                      PendingRow{"TextInsideNumber", "tb", "10 A\n20", imageOf({{10, "A"}})},
                      PendingRow{"TextAfterSeparator", "tb", "10 ", kNoLines},
                      PendingRow{"TextAfterCr", "tb", "10 A\r", kNoLines},
                      PendingRow{"TextAfterAcceptedLine", "tb", "10 A\n", imageOf({{10, "A"}})},
                      PendingRow{"TextNothingYet", "tb", "", kNoLines},
                      PendingRow{"ImageInsideRecord", "bt", std::string("\x0A\x00\x04\x41", 4),
                                 errLine("not enough bytes")},
                      PendingRow{"ImageAfterRecord", "bt", record(10, "A"), "10 A\n"},
                      PendingRow{"ImageAfterFirstNumberByte", "bt",
                                 record(10, "A") + std::string(1, '\0'),
                                 errLine("not enough bytes")},
                      PendingRow{"ImageNothingYet", "bt", "", ""}),
    rowName<PendingRow>);

// A program typed line by line into the pipe: the empty line ends it.
TEST(CommandOpenInput, TextTypedLineByLine) {
  Process process(kestrumSpec({"tb"}));
  process.write("20 B\n");
  EXPECT_FALSE(process.waitForExit(kSettle));
  process.write("10 A\n");
  EXPECT_FALSE(process.waitForExit(kSettle));
  EXPECT_EQ(process.outSoFar(), "") << "wrote before the program ended";
  process.write("\n");
  EXPECT_TRUE(process.waitForExit(kHangLimit)) << "did not end at the empty line";
  EXPECT_TRUE(EndedWith(process.finish(kHangLimit), 0, imageOf({{10, "A"}, {20, "B"}}), ""));
}

// The image reader has its result at the zero line number or at the fault.
TEST(CommandOpenInput, ImageEndsWithoutEof) {
  const std::string good = record(20, "B") + record(10, "A");
  const struct {
    const char* what;
    std::string input;
    std::string output;
  } rows[] = {
      {"zero line number", good + bytes({0x00, 0x00}), "10 A\n20 B\n"},
      {"full image", imageOf({{20, "B"}, {10, "A"}}), "10 A\n20 B\n"},
      {"bad terminator", good + bytes({0x1E, 0x00, 0x00, 0x05}), errLine("bad format")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_TRUE(EndedWith(runProcess(kestrumSpec({"bt"}), row.input, true), 0, row.output, ""));
  }
}

// An image arriving a few bytes at a time: the command waits inside records and ends by itself
// at the zero line number.
TEST(CommandOpenInput, ImageArrivingInPieces) {
  Process process(kestrumSpec({"bt"}));
  const std::string image = record(20, "B") + record(10, "AC") + bytes({0x00, 0x00});
  for (std::size_t at = 0; at + 1 < image.size(); at += 3) {
    process.write(image.substr(at, std::min<std::size_t>(3, image.size() - 1 - at)));
    EXPECT_FALSE(process.waitForExit(milliseconds(50))) << "ended after " << at + 3 << " bytes";
  }
  process.write(image.substr(image.size() - 1));
  EXPECT_TRUE(process.waitForExit(kHangLimit)) << "did not end at the zero line number";
  EXPECT_TRUE(EndedWith(process.finish(kHangLimit), 0, "10 AC\n20 B\n", ""));
}

// ---------------------------------------------------------------------------------------------
// Errors of the platform: status 1 and "NAME: DESCRIPTION" on stderr.

// In C as in C.UTF-8: advice on the locale belongs to encoding errors, not to these.
TEST(CommandFailures, StdinIsDirectory) {
  for (Locale locale : {Locale::kCUtf8, Locale::kC}) {
    for (const char* command : {"tb", "bt"}) {
      SCOPED_TRACE(std::string(command) + " in " + std::string(codesetOf(locale)));
      TempDir dir;
      Fd directory(dir.path().string(), O_RDONLY | O_DIRECTORY);
      ProcessSpec spec = kestrumSpec({command}, locale);
      spec.stdinFd = directory.get();
      EXPECT_TRUE(EndedWith(runProcess(spec, ""), 1, "",
                            errorText("cannot read standard input: Is a directory")));
    }
  }
}

TEST(CommandFailures, StdoutIsFullDevice) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string input;
  } rows[] = {
      {"usage", {}, ""},
      {"tb", {"tb"}, "10 A\n"},
      {"tb of no lines", {"tb"}, ""},
      {"bt", {"bt"}, imageOf({{10, "A"}})},
      {"bt failure line", {"bt"}, "\x0A"},
  };
  for (Locale locale : {Locale::kCUtf8, Locale::kC}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.what) + " in " + std::string(codesetOf(locale)));
      Fd full("/dev/full", O_WRONLY);
      ProcessSpec spec = kestrumSpec(row.args, locale);
      spec.stdoutFd = full.get();
      EXPECT_TRUE(EndedWith(runProcess(spec, row.input), 1, "",
                            errorText("cannot write standard output: No space left on device")));
    }
  }
}

// "bt" of an empty program writes nothing, so a full device is never written to.
TEST(CommandFailures, NothingWrittenToFullDeviceIsNoError) {
  Fd full("/dev/full", O_WRONLY);
  ProcessSpec spec = kestrumSpec({"bt"});
  spec.stdoutFd = full.get();
  EXPECT_TRUE(EndedWith(runProcess(spec, kNoLines), 0, "", ""));
}

// Out of memory ends like any other unhandled error, with nothing on stdout. The limit holds
// the command's start-up and a small program, but not the lines of a 40 MB program, which the
// command must hold whole to sort them.
TEST(CommandFailures, OutOfMemory) {
#ifdef KESTRUM_E2E_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve terabytes of address space for their shadow memory, "
                  "so an address-space limit cannot tell the program from the sanitizers";
#endif
  constexpr std::size_t kLimit = 24 << 20;
  constexpr std::size_t kProgramSize = 40 << 20;
  const std::string statement(250, 'A');
  std::string text;
  while (text.size() < kProgramSize) text += "1 " + statement + "\n";
  std::string image;
  while (image.size() < kProgramSize) image += record(1, statement);
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string smallInput;
    std::string smallOutput;
    const std::string& bigInput;
  } rows[] = {
      {"tb", {"tb"}, "10 A\n", imageOf({{10, "A"}}), text},
      {"bt", {"bt"}, imageOf({{10, "A"}}), "10 A\n", image},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ProcessSpec spec = kestrumSpec(row.args);
    spec.addressSpaceLimit = kLimit;
    EXPECT_TRUE(EndedWith(runProcess(spec, row.smallInput), 0, row.smallOutput, ""));
    EXPECT_TRUE(EndedWith(runProcess(spec, row.bigInput), 1, "", errorText("out of memory")));
  }
}

// A reader that has gone away is the one quiet ending: status 0, nothing on stderr, whether
// the command starts with SIGPIPE at its default action (as from a shell) or ignored.
TEST(CommandFailures, BrokenPipeIsQuiet) {
  std::vector<ImageLine> lines;
  std::string text;
  for (int number = 1; number <= 5000; ++number) {
    lines.push_back({static_cast<std::int16_t>(number), "PRINT \"" + std::string(40, 'X') + "\""});
    text += std::to_string(number) + " PRINT 1\n";
  }
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string input;
  } rows[] = {
      {"usage", {}, ""},
      {"tb", {"tb"}, text},
      {"bt", {"bt"}, imageOf(lines)},
  };
  for (const auto& row : rows) {
    for (bool ignoreSigpipe : {false, true}) {
      SCOPED_TRACE(std::string(row.what) + (ignoreSigpipe ? ", SIGPIPE ignored" : ""));
      ProcessSpec spec = kestrumSpec(row.args);
      spec.brokenStdout = true;
      spec.ignoreSigpipe = ignoreSigpipe;
      EXPECT_TRUE(EndedWith(runProcess(spec, row.input), 0, "", ""));
    }
  }
}

// The name on stderr is the last component of argv[0], however the command was reached.
TEST(CommandFailures, NamesItselfByArgv0) {
  TempDir dir;
  const std::string link = (dir.path() / "kz").string();
  std::filesystem::create_symlink(kestrumPath(), link);
  const struct {
    const char* what;
    std::string path;
    std::string argv0;
    std::string name;
  } rows[] = {
      {"symlink", link, link, "kz"},
      {"bare name", kestrumPath(), "kz", "kz"},
      {"other path", kestrumPath(), "/no/such/dir/other-name", "other-name"},
      {"own path", kestrumPath(), kestrumPath(), "kestrum-exe"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ProcessSpec spec = kestrumSpec({"tb"});
    spec.path = row.path;
    spec.argv[0] = row.argv0;
    EXPECT_TRUE(
        EndedWith(runProcess(spec, "10 A\n\xFF"), 1, "", decodeErrorText("UTF-8", 5, row.name)));
    EXPECT_TRUE(
        EndedWith(runProcess(spec, "10 " + std::string(300, 'B') + "\n"), 1, "",
                  errorText("line 10 is too long: 300 codes, a line holds at most 254", row.name)));
  }
}

// ---------------------------------------------------------------------------------------------
// The runner itself, on ordinary programs, so that a failure above is the command's.

TEST(CommandHarness, PassesLargeStreamsBothWaysWithoutDeadlock) {
  std::string input;
  for (int i = 0; i < 200000; ++i) input += std::to_string(i) + "\n";
  const ProcessResult result = runProcess({"/bin/cat", {"cat"}, {}}, input, false, kHangLimit);
  EXPECT_TRUE(EndedWith(result, 0, input, ""));
}

TEST(CommandHarness, GivesExactEnvironmentAndArgv0) {
  const ProcessResult result =
      runProcess({"/bin/sh", {"not-sh", "-c", "echo \"$0\"; env", "name0"}, {"A=1", "B=two"}}, "");
  // sh may add variables of its own (PWD); the given ones come through and LANG does not leak.
  EXPECT_EQ(result.exitStatus, 0) << result;
  EXPECT_EQ(result.out.substr(0, 6), "name0\n");
  EXPECT_NE(result.out.find("\nA=1\n"), std::string::npos) << result;
  EXPECT_NE(result.out.find("\nB=two\n"), std::string::npos) << result;
  EXPECT_EQ(result.out.find("LANG="), std::string::npos) << result;
  EXPECT_EQ(result.out.find("LC_"), std::string::npos) << result;
}

TEST(CommandHarness, TellsHangsSignalsAndStatuses) {
  const ProcessResult hung = runProcess({"/bin/sh", {"sh", "-c", "read line; read line"}, {}},
                                        "one\n", true, milliseconds(200));
  EXPECT_TRUE(hung.timedOut) << hung;
  const ProcessResult status = runProcess({"/bin/sh", {"sh", "-c", "echo e >&2; exit 3"}, {}}, "");
  EXPECT_TRUE(EndedWith(status, 3, "", "e\n"));
  const ProcessResult signalled = runProcess({"/bin/sh", {"sh", "-c", "kill -TERM $$"}, {}}, "");
  EXPECT_EQ(signalled.signal, SIGTERM) << signalled;
  EXPECT_FALSE(signalled.timedOut);
  // A child writing to a broken pipe with SIGPIPE at its default action dies of it.
  ProcessSpec broken{"/bin/sh", {"sh", "-c", "while :; do echo x; done"}, {}};
  broken.brokenStdout = true;
  EXPECT_EQ(runProcess(broken, "").signal, SIGPIPE);
}

}  // namespace
}  // namespace e2e
