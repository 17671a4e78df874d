#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace converter {

// Supplies a program image piece by piece, on request. Each call to next gives the next
// non-empty run of bytes, valid until the following call, or an empty span for the end of
// the input. Readers never call next again after it has reported the end.
class ByteSource {
 public:
  virtual std::span<const std::uint8_t> next() = 0;

 protected:
  ~ByteSource() = default;
};

// One answer of a text source.
struct TextPiece {
  enum class Kind { piece, end, failure };
  Kind kind;
  // For a piece: its characters, one or more Unicode scalar values, valid until the next
  // request. Empty otherwise.
  std::u32string_view chars;
};

// Supplies a program text piece by piece, on request: the next piece, the end of the text,
// or a failure of the source (such as input that cannot be decoded), which the source itself
// keeps the details of. Readers never ask again after the end or a failure.
class TextSource {
 public:
  virtual TextPiece next() = 0;

 protected:
  ~TextSource() = default;
};

// Takes the bytes of a program image piece by piece while they are produced. Returning false
// stops the writer: nothing more is handed over.
class ByteSink {
 public:
  virtual bool put(std::span<const std::uint8_t> piece) = 0;

 protected:
  ~ByteSink() = default;
};

// Takes the characters of a program text piece by piece while they are produced. Returning
// false stops the writer: nothing more is handed over.
class TextSink {
 public:
  virtual bool put(std::u32string_view piece) = 0;

 protected:
  ~TextSink() = default;
};

}  // namespace converter
