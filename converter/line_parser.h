#pragma once

#include <cstddef>
#include <string_view>

#include "converter/line_list.h"
#include "converter/pieces.h"

namespace converter {

// The program text as the line parser reads it: the current piece of the source and the read
// position in it. Text before the read position is not kept; a new piece is asked for only
// when the current one is used up and a character is needed.
class TextInput {
 public:
  explicit TextInput(TextSource& source) : source_(source) {}

  // Whether a character is at the read position, asking the source for the next piece when
  // the current one is used up. False at the end of the text and after a source failure;
  // the source is never asked again after either.
  bool available() {
    while (position_ == piece_.size()) {
      if (ended_ || failed_) return false;
      const TextPiece next = source_.next();
      ended_ = next.kind == TextPiece::Kind::end;
      failed_ = next.kind == TextPiece::Kind::failure;
      piece_ = next.kind == TextPiece::Kind::piece ? next.chars : std::u32string_view{};
      position_ = 0;
    }
    return true;
  }
  // The characters received and not yet read: the rest of the current piece.
  std::u32string_view rest() const { return piece_.substr(position_); }
  // Moves the read position past n characters of rest().
  void skip(std::size_t n) { position_ += n; }
  bool failed() const { return failed_; }

 private:
  TextSource& source_;
  std::u32string_view piece_;
  std::size_t position_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

enum class ParseOutcome { accepted, rejected, sourceFailed };

// Parses one numbered line at the read position: one or more ASCII digits (their value kept
// modulo 65536 as a signed 16-bit number), one space, a statement of one or more characters
// other than CR and LF, and LF, CR LF or the end of the text (a last line without a line
// end). An accepted line is appended to lines with the codes of its statement as its
// content, and the read position moves past its line end; the next character is not asked
// for. Anything else is rejected, silently, decided by the first
// character that breaks the form (the end of the text included), with nothing appended; the
// read position is then meaningless, as reading ends there. A run that spans pieces is
// scanned once, piece by piece. sourceFailed: the source failed while a character was needed.
ParseOutcome parseLine(TextInput& input, LineList& lines);

}  // namespace converter
