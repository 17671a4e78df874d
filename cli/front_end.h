#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/standard_streams.h"

namespace cli {

// The process's standard input and output, and the locale's codeset that text is read and
// written in.
struct Streams {
  BlockReader& input;
  Output& output;
  std::string codeset;
};

// Runs the command given by the arguments after the program's name: "bt" converts an image
// to text, "tb" text to an image; no argument or any other first one prints the usage text.
// Only the first argument is looked at, exactly. Gives the failure that ends the run, if any;
// failures of the output are kept by the output itself.
std::optional<Failure> main(std::span<const std::string_view> arguments, Streams& streams);

// Program text on standard input becomes the program image on standard output, its lines
// sorted by number. Fails on input that cannot be read or decoded where the reader needs it,
// and on a line that the image cannot store (too long, or numbered 0); then nothing is
// written.
std::optional<Failure> textToBinary(Streams& streams);

// A program image on standard input becomes the program text, sorted by number, or the line
// "err: " and the reader's message, on standard output. Fails on input that cannot be read.
std::optional<Failure> binaryToText(Streams& streams);

// Writes the usage text to standard output; reads nothing.
void fail(Streams& streams);

}  // namespace cli
