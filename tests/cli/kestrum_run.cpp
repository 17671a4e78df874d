/*
 * Runs the kestrum executable for the tests and judges what comes back. Arguments and a locale
 * become a ProcessSpec with an environment built from nothing, runProcess executes it, and the
 * exit status, stdout and stderr are compared with expected values. Those values are built here
 * independently of the program: error lines, UTF-8 text and binary images made of numbered
 * records. A strict image parser and a program text scanner work the other way, from bytes to
 * lines. The only state kept between calls is the Japanese locale directory, generated on first
 * need.
 */
#include "tests/cli/kestrum_run.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace e2e {
namespace {

// A minimum, not a limit: shorter images are filled up to it with 0x00, while records that need
// more space simply make the image longer.
constexpr std::size_t kImageSize = 1024;

// The directory to give as LOCPATH for ja_JP.EUC-JP. localedef writes into a directory of this
// process's own and the result is renamed into place, so test processes that start at the same
// time never see a half-written locale; localedef's exit status is not trusted (it exits 1 on
// mere warnings), the presence of the written locale is.
const std::string& japaneseLocaleDir() {
  // The initializer runs once per process and later calls reuse its result. If it throws, the
  // static stays uninitialized, so the next call tries again.
  static const std::string dir = [] {
    const std::string base = KESTRUM_E2E_LOCALE_DIR;
    const std::string target = base + "/ja_JP.EUC-JP";
    if (std::filesystem::exists(target + "/LC_CTYPE")) return base;
    // Lies under the same base as the target, so the rename moves a directory entry instead of
    // copying files. The process id keeps concurrent runs apart, and remove_all clears what an
    // earlier process with the same id may have left.
    const std::string scratch = base + "/.making-" + std::to_string(getpid());
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    std::vector<std::string> environment = {"LC_ALL=C"};
    if (const char* path = std::getenv("PATH")) environment.push_back(std::string("PATH=") + path);
    const std::string made = scratch + "/ja_JP.EUC-JP";
    const ProcessResult run = runProcess(
        {KESTRUM_LOCALEDEF, {"localedef", "-i", "ja_JP", "-f", "EUC-JP", made}, environment}, "",
        false, std::chrono::milliseconds(60000));
    if (!std::filesystem::exists(made + "/LC_CTYPE")) {
      std::ostringstream message;
      message << "localedef did not write " << made << ": " << run;
      throw std::runtime_error(message.str());
    }
    std::error_code ignored;
    std::filesystem::rename(made, target, ignored);  // fails when another process was first
    std::filesystem::remove_all(scratch, ignored);
    // This check decides the outcome, since the rename error was dropped: losing the race is fine
    // as long as the winner's locale is there.
    if (!std::filesystem::exists(target + "/LC_CTYPE")) {
      throw std::runtime_error("cannot place the generated locale at " + target);
    }
    return base;
  }();
  return dir;
}

std::string firstDifference(std::string_view actual, std::string_view expected) {
  // The four-iterator form stops at the end of the shorter range. When one string is a prefix of
  // the other, the reported offset is therefore the shorter length.
  const auto mismatch =
      std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  const std::size_t at = static_cast<std::size_t>(mismatch.first - actual.begin());
  std::ostringstream os;
  os << actual.size() << " bytes, expected " << expected.size() << "; first difference at offset "
     << at;
  // Starts up to 16 bytes early to show context, without going below zero: a difference at 20
  // shows 48 bytes from offset 4, one at 5 shows them from 0.
  const std::size_t from = at < 16 ? 0 : at - 16;
  auto window = [&](std::string_view s) {
    return escapeBytes(s.substr(std::min(from, s.size()), 48));
  };
  os << " (from offset " << from << ": actual \"" << window(actual) << "\", expected \""
     << window(expected) << "\")";
  return os.str();
}

}  // namespace

std::string_view codesetOf(Locale locale) {
  switch (locale) {
    case Locale::kCUtf8:
      return "UTF-8";
    case Locale::kC:
      // The name glibc reports for the C locale's character set. adviceFor recognizes the C locale
      // by this same string.
      return "ANSI_X3.4-1968";
    case Locale::kEucJp:
      return "EUC-JP";
  }
  return "";
}

std::vector<std::string> environmentFor(Locale locale) {
  switch (locale) {
    case Locale::kCUtf8:
      return environmentWith({"LC_ALL=C.UTF-8"});
    case Locale::kC:
      return environmentWith({"LC_ALL=C"});
    case Locale::kEucJp:
      // The first use in a process may run localedef, and throws if the locale cannot be made.
      // LOCPATH makes glibc look for the locale in that directory.
      return environmentWith({"LOCPATH=" + japaneseLocaleDir(), "LC_ALL=ja_JP.EUC-JP"});
  }
  return {};
}

std::vector<std::string> environmentWith(const std::vector<std::string>& localeVariables) {
  std::vector<std::string> environment;
  // Only these variables are passed on, so LANG or LC_* settings of the test process cannot change
  // a result. One that is unset is left out rather than passed as empty.
  for (const char* name : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) {
      environment.push_back(std::string(name) + "=" + value);
    }
  }
  environment.insert(environment.end(), localeVariables.begin(), localeVariables.end());
  return environment;
}

std::string kestrumPath() { return KESTRUM_EXE; }

// The spec is returned by value, so a caller can still replace its environment before running it,
// as tests of particular locale variables do.
ProcessSpec kestrumSpec(std::vector<std::string> args, Locale locale) {
  ProcessSpec spec;
  spec.path = kestrumPath();
  spec.argv.push_back(spec.path);
  spec.argv.insert(spec.argv.end(), args.begin(), args.end());
  spec.environment = environmentFor(locale);
  return spec;
}

ProcessResult runKestrum(std::vector<std::string> args, std::string_view input, Locale locale) {
  return runProcess(kestrumSpec(std::move(args), locale), input);
}

std::string errorText(std::string_view description, std::string_view name) {
  return std::string(name) + ": " + std::string(description) + "\n";
}

namespace {

// What follows an encoding error in `codeset`, when the environment named an installed locale.
std::string adviceFor(std::string_view codeset) {
  if (codeset != codesetOf(Locale::kC)) return "";
  return ": " + std::string(kAsciiAdvice);
}

}  // namespace

std::string decodeErrorText(std::string_view codeset, std::size_t offset, std::string_view name) {
  return errorText("cannot decode standard input as " + std::string(codeset) + " (byte offset " +
                       std::to_string(offset) + ")" + adviceFor(codeset),
                   name);
}

std::string encodeErrorText(std::string_view character, std::string_view codeset) {
  return errorText("cannot encode " + std::string(character) + " as " + std::string(codeset) +
                   adviceFor(codeset));
}

// Encodes by hand, so expected text does not depend on the locale of the test process. Code points
// are not validated; a surrogate would come out as three bytes.
std::string utf8(std::u32string_view text) {
  std::string result;
  for (char32_t c : text) {
    auto put = [&](unsigned value) { result.push_back(static_cast<char>(value)); };
    if (c < 0x80) {
      put(c);
    } else if (c < 0x800) {
      put(0xC0 | (c >> 6));
      put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // For example U+30AB gives 0xE3, then 0x82, then 0xAB.
      put(0xE0 | (c >> 12));
      put(0x80 | ((c >> 6) & 0x3F));
      put(0x80 | (c & 0x3F));
    } else {
      put(0xF0 | (c >> 18));
      put(0x80 | ((c >> 12) & 0x3F));
      put(0x80 | ((c >> 6) & 0x3F));
      put(0x80 | (c & 0x3F));
    }
  }
  return result;
}

// Takes int because a braced 0xB1 would be a narrowing error for a signed char. Values beyond a
// byte keep their low eight bits.
std::string bytes(std::initializer_list<int> values) {
  std::string result;
  for (int value : values) result.push_back(static_cast<char>(static_cast<std::uint8_t>(value)));
  return result;
}

// Layout: line number in two bytes, low byte first; a length byte; the content, padded to an even
// size; a 0x00 terminator. Number 10 with "A" gives 0A 00 02 41 00 00. The length counts the
// padding but not the terminator, so content must not exceed 254 bytes to fit.
std::string record(std::int16_t number, std::string_view content) {
  const auto bits = static_cast<std::uint16_t>(number);
  const std::size_t pad = content.size() % 2;
  std::string result;
  result.push_back(static_cast<char>(bits & 0xFF));
  result.push_back(static_cast<char>(bits >> 8));
  result.push_back(static_cast<char>(content.size() + pad));
  result.append(content);
  result.append(pad + 1, '\0');
  return result;
}

// Keeps the lines in the order given, duplicates included, so tests can build unsorted images. No
// lines at all give 1024 zero bytes.
std::string imageOf(const std::vector<ImageLine>& lines) {
  std::string image;
  for (const ImageLine& line : lines) image += record(line.number, line.content);
  if (image.size() < kImageSize) image.append(kImageSize - image.size(), '\0');
  return image;
}

// Stricter than undoing imageOf: lengths, padding and total size must all be right. On failure the
// result is empty and `why`, which must not be null, holds the reason; on success `why` is left
// untouched.
std::optional<std::vector<ImageLine>> parseWrittenImage(std::string_view image, std::string* why) {
  std::vector<ImageLine> lines;
  std::size_t at = 0;
  auto fault = [&](const std::string& what) {
    *why = what + " at offset " + std::to_string(at);
    return std::nullopt;
  };
  while (at < image.size()) {
    if (image.size() - at < 2) return fault("line number cut short");
    const auto low = static_cast<std::uint8_t>(image[at]);
    const auto high = static_cast<std::uint8_t>(image[at + 1]);
    const auto number = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
    // Line number 0 marks the end of the records. It is tested before the length byte is required,
    // and `at` stays on it so that the fill check below covers these two bytes too.
    if (number == 0) break;
    if (image.size() - at < 3) return fault("length byte missing");
    const std::size_t length = static_cast<std::uint8_t>(image[at + 2]);
    if (length % 2 != 0) return fault("odd length byte");
    // Beyond the content, a record has three bytes in front and one terminator behind. This check
    // must precede the content and terminator reads, which rely on it.
    if (image.size() - at < 3 + length + 1) return fault("record cut short");
    std::string content(image.substr(at + 3, length));
    if (image[at + 3 + length] != '\0') return fault("terminator not 0x00");
    // A writer pads an odd content with one 0x00: the content is the field less that byte.
    if (!content.empty() && content.back() == '\0') content.pop_back();
    lines.push_back({number, std::move(content)});
    at += 3 + length + 1;
  }
  const std::size_t records = at;
  if (records >= kImageSize && records != image.size()) {
    return fault("bytes after records that fill the image");
  }
  // Records of 6 bytes, for instance, need an image of exactly 1024. An empty image fails here as
  // well.
  if (records < kImageSize && image.size() != kImageSize) {
    *why = "image of " + std::to_string(image.size()) + " bytes, expected 1024";
    return std::nullopt;
  }
  // Advances `at` itself, so that fault() reports the offset of the offending byte.
  for (; at < image.size(); ++at) {
    if (image[at] != '\0') return fault("fill byte not 0x00");
  }
  return lines;
}

// Collects lines of the form digits, one space, a non-empty statement and LF or CRLF. The first
// text that breaks this form ends the program without being an error. With asciiOnly, a byte of
// 0x80 or more matters only if the scan reaches it: "10 A\nX" followed by such a byte stops at X
// and leaves undecodableAt unset.
TextScan scanProgramText(std::string_view text, bool asciiOnly) {
  TextScan scan;
  std::size_t pos = 0;
  // Each character the reader must look at, in order; false once it cannot be had (the end of
  // the text, or an undecodable byte, which then decides the outcome).
  auto need = [&](std::size_t at) {
    if (at >= text.size()) return false;
    if (asciiOnly && static_cast<std::uint8_t>(text[at]) >= 0x80) {
      scan.undecodableAt = at;
      return false;
    }
    return true;
  };
  auto isDigit = [&](std::size_t at) { return text[at] >= '0' && text[at] <= '9'; };
  while (true) {
    std::size_t at = pos;
    // need() goes first throughout, because isDigit indexes the text without a bounds check.
    if (!need(at) || !isDigit(at)) break;
    std::uint16_t number = 0;
    while (need(at) && isDigit(at)) {
      // Wraps modulo 65536 at each digit, and the later cast makes it signed: 65546 becomes 10 and
      // 32768 becomes -32768.
      number = static_cast<std::uint16_t>(number * 10 + (text[at] - '0'));
      ++at;
    }
    // Exactly one space is consumed; further spaces belong to the statement.
    if (scan.undecodableAt || !need(at) || text[at] != ' ') break;
    ++at;
    const std::size_t statementStart = at;
    while (need(at) && text[at] != '\r' && text[at] != '\n') ++at;
    // The loop above also stops at an undecodable byte, in which case the unfinished line is
    // dropped.
    if (scan.undecodableAt || at == statementStart) break;
    const std::size_t statementEnd = at;
    if (at == text.size()) {  // a last line without a line end
      scan.lines.push_back(
          {static_cast<std::int16_t>(number),
           std::string(text.substr(statementStart, statementEnd - statementStart))});
      scan.lastLineUnended = true;
      break;
    }
    if (text[at] == '\r') {
      ++at;
      // A CR without an LF ends the program, and the line before it is not kept.
      if (!need(at) || text[at] != '\n') break;
    }
    ++at;
    scan.lines.push_back({static_cast<std::int16_t>(number),
                          std::string(text.substr(statementStart, statementEnd - statementStart))});
    pos = at;
  }
  return scan;
}

void sortByNumber(std::vector<TextLine>& lines) {
  // Stability matters for duplicate numbers, which keep their order in the text. The comparison is
  // signed, so wrapped negative numbers come first.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const TextLine& a, const TextLine& b) { return a.number < b.number; });
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

::testing::AssertionResult EndedWith(const ProcessResult& result, int status, std::string_view out,
                                     std::string_view err) {
  // Faults are gathered rather than returned at the first one, so a wrong status is reported along
  // with the output that may explain it.
  std::vector<std::string> faults;
  // The exit status is compared only for a run that neither timed out nor died from a signal; the
  // outputs are compared either way.
  if (result.timedOut || result.signal != 0) {
    faults.push_back("did not end by itself with a status");
  } else if (result.exitStatus != status) {
    faults.push_back("exit status " + std::to_string(result.exitStatus) + ", expected " +
                     std::to_string(status));
  }
  if (result.out != out) faults.push_back("stdout " + firstDifference(result.out, out));
  if (result.err != err) faults.push_back("stderr " + firstDifference(result.err, err));
  if (faults.empty()) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  for (const std::string& fault : faults) failure << fault << "\n";
  return failure << "run: " << result;
}

::testing::AssertionResult SameBytes(std::string_view actual, std::string_view expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << firstDifference(actual, expected);
}

}  // namespace e2e
