#pragma once

#include "converter/line_list.h"
#include "converter/pieces.h"

namespace converter {

// Writes the lines as program text to the sink while producing it, in list order: per line
// its decimal number ("-" before a negative one), one space, one character per content code
// and a line feed; nothing before the first line or after the last, so no lines give no
// text. Pieces may end anywhere, inside a line too. Stops when the sink stops.
void toText(const LineList& lines, TextSink& sink);

}  // namespace converter
