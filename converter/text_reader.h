#pragma once

#include <optional>

#include "converter/line_list.h"
#include "converter/pieces.h"

namespace converter {

// Reads the program text from the source: the well-formed numbered lines at its start, in
// text order, up to the first line that is not one (an empty line, a CR without LF, the end
// of the text, ...), which ends the program silently. A last line without a line end is
// kept. The source is asked
// for a piece only when every character received has been examined and one more is needed,
// and never again after the character that rejects a line or after the end. When the source
// fails, reading ends at once and there is no result, not even the lines read so far; the
// source keeps the details of its failure.
std::optional<LineList> fromText(TextSource& source);

}  // namespace converter
