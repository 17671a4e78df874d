// End-to-end tests of kestrum-exe on the corpus of real listings: *.bas (UTF-8) and the raw
// one-byte originals orig/*.orig. The expected lines come from an independent model of where
// the text reader stops, checked against the "reader" column of SOURCES.md.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/kestrum_run.h"
#include "tests/cli/process.h"

namespace e2e {
namespace {

// The folder of listings this build was configured with.
std::string corpusDir() { return KESTRUM_CORPUS_DIR; }

// The corpus files with `extension` in `subdir` of the corpus, as paths relative to it, sorted.
std::vector<std::string> corpusFiles(const std::string& subdir, const std::string& extension) {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(corpusDir() + "/" + subdir, error)) {
    if (entry.path().extension() == extension) {
      files.push_back((std::filesystem::path(subdir) / entry.path().filename()).string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string fileTestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = std::filesystem::path(info.param).filename().string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

bool isPrintableAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// The "reader" column of SOURCES.md: how many lines the text reader takes from each listing.
std::map<std::string, int> readerColumn() {
  std::map<std::string, int> counts;
  std::istringstream sources(readFile(corpusDir() + "/SOURCES.md"));
  std::string row;
  while (std::getline(sources, row)) {
    std::vector<std::string> cells;
    std::istringstream split(row);
    std::string cell;
    while (std::getline(split, cell, '|')) {
      const auto first = cell.find_first_not_of(' ');
      const auto last = cell.find_last_not_of(' ');
      cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    }
    // A row of the listings table: an empty cell before its 14 columns (a "||" inside a cell
    // splits it further), the file name first and the reader count last.
    const std::string& reader = cells.empty() ? row : cells.back();
    if (cells.size() >= 15 && cells[1].size() > 4 &&
        cells[1].compare(cells[1].size() - 4, 4, ".bas") == 0 && !reader.empty() &&
        std::all_of(reader.begin(), reader.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      counts[cells[1]] = std::stoi(reader);
    }
  }
  return counts;
}

// The lines of a "bt" output: each "NUMBER SP STATEMENT LF".
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start) + "<no line feed>");
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// ---------------------------------------------------------------------------------------------
// Each listing in C.UTF-8: "tb", then "bt", then both again.

class CorpusRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusRoundTrip, ConvertsLeadingLinesAndReadsBackStable) {
  const std::string name = std::filesystem::path(GetParam()).filename().string();
  const std::string listing = readFile(corpusDir() + "/" + GetParam());
  TextScan scan = scanProgramText(listing, false);
  const auto counts = readerColumn();
  ASSERT_EQ(counts.count(name), 1u) << "SOURCES.md has no reader count for " << name;
  // SOURCES.md counts the lines of a reader that drops a last line without a line end; this
  // one keeps it.
  ASSERT_EQ(static_cast<int>(scan.lines.size()), counts.at(name) + (scan.lastLineUnended ? 1 : 0))
      << "the model of the reader disagrees with SOURCES.md";
  std::vector<TextLine> expected = scan.lines;
  sortByNumber(expected);

  const ProcessResult image = runKestrum({"tb"}, listing);
  ASSERT_EQ(image.exitStatus, 0) << image;
  ASSERT_EQ(image.err, "") << image;
  std::string why;
  const auto lines = parseWrittenImage(image.out, &why);
  ASSERT_TRUE(lines.has_value()) << "not a well-formed image: " << why;
  ASSERT_EQ(lines->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("image line " + std::to_string(i) + ", number " +
                 std::to_string(expected[i].number));
    EXPECT_EQ((*lines)[i].number, expected[i].number);
    if (isPrintableAscii(expected[i].statement)) {
      EXPECT_EQ((*lines)[i].content, expected[i].statement);
    }
  }

  const ProcessResult text = runKestrum({"bt"}, image.out);
  ASSERT_EQ(text.exitStatus, 0) << text;
  ASSERT_EQ(text.err, "") << text;
  const std::vector<std::string> written = splitLines(text.out);
  ASSERT_EQ(written.size(), expected.size()) << text;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::string prefix = std::to_string(expected[i].number) + " ";
    EXPECT_EQ(written[i].substr(0, prefix.size()), prefix) << "text line " << i;
    if (isPrintableAscii(expected[i].statement)) {
      EXPECT_EQ(written[i], prefix + expected[i].statement) << "text line " << i;
    }
  }

  // What came back is in the form the converter gives: a second round changes nothing.
  const ProcessResult image2 = runKestrum({"tb"}, text.out);
  ASSERT_EQ(image2.exitStatus, 0) << image2;
  const ProcessResult text2 = runKestrum({"bt"}, image2.out);
  EXPECT_TRUE(EndedWith(text2, 0, text.out, ""));
}

INSTANTIATE_TEST_SUITE_P(, CorpusRoundTrip, ::testing::ValuesIn(corpusFiles(".", ".bas")),
                         fileTestName);

// The listings are there, so the tables above are not silently empty (a folder emptied or
// moved after configuring gives no cases, which this says instead).
TEST(Corpus, HoldsListingsAndOriginals) {
  EXPECT_FALSE(corpusFiles(".", ".bas").empty()) << "no *.bas listings in " << corpusDir();
  EXPECT_FALSE(corpusFiles("orig", ".orig").empty())
      << "no orig/*.orig originals in " << corpusDir();
}
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusRoundTrip);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusAscii);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusEucJp);

// ---------------------------------------------------------------------------------------------
// Every listing and original in C, where a byte above 0x7F cannot be decoded: an error at the
// first such byte that the reader reaches, else the image of the (ASCII) lines before the end.

class CorpusAscii : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusAscii, FailsOnlyWhereReaderReachesHighByte) {
  const std::string input = readFile(corpusDir() + "/" + GetParam());
  TextScan scan = scanProgramText(input, true);
  const ProcessResult result = runKestrum({"tb"}, input, Locale::kC);
  if (scan.undecodableAt) {
    EXPECT_TRUE(EndedWith(result, 1, "", decodeErrorText("ANSI_X3.4-1968", *scan.undecodableAt)));
    return;
  }
  sortByNumber(scan.lines);
  std::vector<ImageLine> lines;
  for (const TextLine& line : scan.lines) lines.push_back({line.number, line.statement});
  EXPECT_TRUE(EndedWith(result, 0, imageOf(lines), ""));
}

std::vector<std::string> allCorpusFiles() {
  std::vector<std::string> files = corpusFiles(".", ".bas");
  const std::vector<std::string> originals = corpusFiles("orig", ".orig");
  files.insert(files.end(), originals.begin(), originals.end());
  return files;
}

std::string qualifiedTestName(const ::testing::TestParamInfo<std::string>& info) {
  return fileTestName(info) + (info.param.rfind("orig/", 0) == 0 ? "_raw" : "");
}

INSTANTIATE_TEST_SUITE_P(, CorpusAscii, ::testing::ValuesIn(allCorpusFiles()), qualifiedTestName);

// KAWAKUDARI is the one original that starts with a numbered line; its line 1 holds 0xB9 0xDE
// (half-width "ke" and voicing mark) at offset 3, which the C reader needs.
TEST(CorpusAsciiKnown, KawakudariFailsAtItsFirstKana) {
  EXPECT_TRUE(EndedWith(
      runKestrum({"tb"}, readFile(corpusDir() + "/orig/YNOSE_GAME_KAWAKUDARI.orig"), Locale::kC), 1,
      "", decodeErrorText("ANSI_X3.4-1968", 3)));
}

// ---------------------------------------------------------------------------------------------
// The originals in ja_JP.EUC-JP. Their one-byte kana are not EUC-JP, but pairs of them can
// happen to be valid EUC-JP kanji, which have no code and become 0x8F.

class CorpusEucJp : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusEucJp, ReadsOriginal) {
  const std::string input = readFile(corpusDir() + "/" + GetParam());
  // The non-ASCII statements that the reader reaches in the originals, with their codes when
  // read as EUC-JP: "'" and the kanji U+95A4 (B9 DE) and U+59D4 (B0 D1).
  const std::map<std::string, std::string> decoded = {
      {bytes({'\'', 0xB9, 0xDE, 0xB0, 0xD1}), bytes({'\'', 0x8F, 0x8F})},
  };
  TextScan scan = scanProgramText(input, false);
  sortByNumber(scan.lines);
  std::vector<ImageLine> lines;
  for (const TextLine& line : scan.lines) {
    if (isPrintableAscii(line.statement)) {
      lines.push_back({line.number, line.statement});
    } else {
      const auto known = decoded.find(line.statement);
      ASSERT_NE(known, decoded.end())
          << "no expectation for line " << line.number << ": " << escapeBytes(line.statement);
      lines.push_back({line.number, known->second});
    }
  }
  EXPECT_TRUE(EndedWith(runKestrum({"tb"}, input, Locale::kEucJp), 0, imageOf(lines), ""));
}

INSTANTIATE_TEST_SUITE_P(, CorpusEucJp, ::testing::ValuesIn(corpusFiles("orig", ".orig")),
                         fileTestName);

}  // namespace
}  // namespace e2e
