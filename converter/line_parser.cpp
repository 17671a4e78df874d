#include "converter/line_parser.h"

#include <cstdint>

#include "converter/charset.h"

namespace converter {

namespace {

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Reads the digits at the read position into value, wrapping in 16 bits, up to the first
// character that is not a digit. False when the text has no character after the digits.
bool readNumber(TextInput& input, std::uint16_t& value) {
  for (;;) {
    const std::u32string_view run = input.rest();
    std::size_t i = 0;
    for (; i < run.size() && isDigit(run[i]); ++i) {
      value = static_cast<std::uint16_t>(value * 10 + (run[i] - U'0'));
    }
    input.skip(i);
    if (i < run.size()) return true;
    if (!input.available()) return false;
  }
}

// Appends the codes of the statement at the read position to the pending content of lines,
// up to the first CR or LF. False when the text has no character after the statement.
bool readStatement(TextInput& input, LineList& lines) {
  for (;;) {
    const std::u32string_view run = input.rest();
    std::uint8_t* const begin = lines.pendingRoom(2 * run.size());
    std::uint8_t* out = begin;
    std::size_t i = 0;
    // Every character through the same table look-up, with no branch on its kind: text
    // mixes ASCII and kana too irregularly for a branch to be predicted.
    for (; i < run.size(); ++i) {
      const char32_t c = run[i];
      if (c <= U'\r' && (c == U'\n' || c == U'\r')) break;
      const std::uint32_t packed = charToPackedCodes(c);
      out[0] = static_cast<std::uint8_t>(packed);
      out[1] = static_cast<std::uint8_t>(packed >> 8);  // kept only for two codes
      out += packed >> 16;
    }
    lines.pendingGrow(static_cast<std::size_t>(out - begin));
    input.skip(i);
    if (i < run.size()) return true;
    if (!input.available()) return false;
  }
}

}  // namespace

ParseOutcome parseLine(TextInput& input, LineList& lines) {
  const auto rejectedOrFailed = [&] {
    lines.dropPending();
    return input.failed() ? ParseOutcome::sourceFailed : ParseOutcome::rejected;
  };

  if (!input.available()) return rejectedOrFailed();
  if (!isDigit(input.rest().front())) return ParseOutcome::rejected;
  std::uint16_t number = 0;
  if (!readNumber(input, number)) return rejectedOrFailed();

  if (input.rest().front() != U' ') return ParseOutcome::rejected;
  input.skip(1);

  if (!input.available()) return rejectedOrFailed();
  const char32_t first = input.rest().front();
  if (first == U'\r' || first == U'\n') return ParseOutcome::rejected;
  if (readStatement(input, lines)) {
    if (input.rest().front() == U'\r') {
      input.skip(1);
      if (!input.available()) return rejectedOrFailed();
      if (input.rest().front() != U'\n') return rejectedOrFailed();
    }
    input.skip(1);  // the LF
  } else if (input.failed()) {
    return rejectedOrFailed();
  }
  // Otherwise the statement ran to the end of the text: a last line without a line end.
  lines.commitPending(static_cast<std::int16_t>(number));
  return ParseOutcome::accepted;
}

}  // namespace converter
