/*
 * Picks one of two conversions from the first argument and runs it over the streams the caller
 * supplies. Each conversion reads its whole input into a line list and sorts it before it writes,
 * so a Failure returned here means that nothing was put into the output. A bad image or an unknown
 * command gives no Failure: it is told as text on the output. The caller must still finish the
 * output, since a last partial block may be waiting in its buffer.
 */
#include "cli/front_end.h"

#include <string>
#include <variant>
#include <vector>

#include "converter/image_layout.h"
#include "converter/image_reader.h"
#include "converter/image_writer.h"
#include "converter/text_reader.h"
#include "converter/text_writer.h"

namespace cli {

namespace {

constexpr std::u32string_view usageText =
    U"kestrum 0.4.0.0\n"
    U"\n"
    U"Usage: kestrum-exe [command] < [from file] > [to file]\n"
    U"\n"
    U"Available command:\n"
    U"\tbt\tconvert binary to text\n"
    U"\ttb\tconvert text to binary\n";

constexpr std::u32string_view failurePrefix = U"err: ";

Failure unstorableFailure(const converter::UnstorableLine& line) {
  switch (line.fault) {
    case converter::UnstorableLine::Fault::tooLong:
      return {"line " + std::to_string(line.lineNumber) +
              " is too long: " + std::to_string(line.length) + " codes, a line holds at most " +
              std::to_string(converter::image::maxContentLength)};
    // Leaves the switch for the message below. By the rule that message gives, 65536 counts as 0
    // too, since 65536 mod 65536 is 0.
    case converter::UnstorableLine::Fault::numberedZero:
      break;
  }
  return {
      "a line numbered 0 cannot be stored: an image ends its program at line number 0 "
      "(line numbers are kept modulo 65536)"};
}

}  // namespace

std::optional<Failure> main(std::span<const std::string_view> arguments, Streams& streams) {
  // No argument reads as an empty one, which is neither command word.
  const std::string_view command = arguments.empty() ? std::string_view{} : arguments.front();
  if (command == "bt") return binaryToText(streams);
  if (command == "tb") return textToBinary(streams);
  fail(streams);
  return std::nullopt;
}

std::optional<Failure> textToBinary(Streams& streams) {
  std::optional<converter::LineList> lines;
  {
    // This scope frees the decoder and the block buffers before the sort and the write. The
    // failure is copied out before input is destroyed.
    InputText input(streams.input, streams.codeset);
    lines = converter::fromText(input);
    if (!lines) return input.failure();
  }
  lines->sortByLineNumber();
  // Nothing is written for a program that cannot be stored whole.
  if (const auto unstorable = converter::findUnstorableLine(*lines)) {
    return unstorableFailure(*unstorable);
  }
  (void)converter::toBinary(*lines, streams.output.bytes());  // refuses nothing checked above
  return std::nullopt;
}

std::optional<Failure> binaryToText(Streams& streams) {
  InputBytes input(streams.input);
  converter::ReadResult result = converter::fromBinary(input);
  // Checked before the result is looked at: a failed read looks like the end of the input to the
  // reader, so the result may describe an image cut short.
  if (input.failure()) return input.failure();

  if (const auto* failure = std::get_if<converter::ReadFailure>(&result)) {
    // The prefix, the message (ASCII) and a line feed, as one piece of text.
    std::vector<char32_t> line(failurePrefix.begin(), failurePrefix.end());
    line.insert(line.end(), failure->message.begin(), failure->message.end());
    line.push_back(U'\n');
    (void)streams.output.text().put({line.data(), line.size()});
    // The error line counts as the run's output, so no Failure is given.
    return std::nullopt;
  }
  auto& lines = std::get<converter::LineList>(result);
  lines.sortByLineNumber();
  converter::toText(lines, streams.output.text());
  return std::nullopt;
}

void fail(Streams& streams) { (void)streams.output.text().put(usageText); }

}  // namespace cli
