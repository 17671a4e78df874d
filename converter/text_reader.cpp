/*
 * Gathers lines by calling parseLine repeatedly on one TextInput: a rejected line returns the list
 * so far, a failed source returns nothing.
 */
#include "converter/text_reader.h"

#include "converter/line_parser.h"

namespace converter {

std::optional<LineList> fromText(TextSource& source) {
  TextInput input(source);
  LineList lines;
  for (;;) {
    switch (parseLine(input, lines)) {
      case ParseOutcome::accepted:
        break;
      case ParseOutcome::rejected:
        return lines;
      case ParseOutcome::sourceFailed:
        return std::nullopt;
    }
  }
}

}  // namespace converter
