#pragma once

// Standard input and output for the converter: input as raw bytes or as decoded text, and
// output as raw bytes or as encoded text through one buffer. Errors are kept as values for
// the caller to report; nothing here prints or exits.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/codec.h"
#include "converter/pieces.h"

namespace cli {

// An error the program does not handle, as it is told on standard error after "PROGRAM: ".
struct Failure {
  std::string description;
  // Set for input that the locale's encoding cannot decode and for a character that it cannot
  // represent: the failures that a different locale may avoid.
  bool unconvertible = false;
  bool operator==(const Failure&) const = default;
};

// Where input bytes come from. Like read(2), read gives the number of bytes it put at the
// start of `buffer` (at least 1 and at most `size`), 0 at the end of the input, or -1 with
// errno set.
class BlockReader {
 public:
  virtual long read(std::uint8_t* buffer, std::size_t size) = 0;

 protected:
  ~BlockReader() = default;
};

// Reads a file descriptor with ::read, retrying when a signal interrupts it.
class DescriptorReader final : public BlockReader {
 public:
  explicit DescriptorReader(int fd) : fd_(fd) {}
  long read(std::uint8_t* buffer, std::size_t size) override;

 private:
  int fd_;
};

// Where output bytes go. Like write(2), write gives the number of bytes it took from the
// start of `bytes` (at least 1 and at most `size`), or -1 with errno set.
class BlockWriter {
 public:
  virtual long write(const std::uint8_t* bytes, std::size_t size) = 0;

 protected:
  ~BlockWriter() = default;
};

// Writes a file descriptor with ::write, retrying when a signal interrupts it.
class DescriptorWriter final : public BlockWriter {
 public:
  explicit DescriptorWriter(int fd) : fd_(fd) {}
  long write(const std::uint8_t* bytes, std::size_t size) override;

 private:
  int fd_;
};

// The size of the blocks in which standard input is read and standard output written.
inline constexpr std::size_t streamBlockSize = 64 * 1024;

// Standard input as raw bytes, for the image reader. Each request makes one read of at most
// a block and gives what it returned, so it never waits for more input than is available. A
// piece stays valid until the next request. A failed read ends the input and is kept in
// failure(), which the caller checks once the reader has returned. After the end no read is
// made again. The reader must outlive this source.
class InputBytes final : public converter::ByteSource {
 public:
  explicit InputBytes(BlockReader& reader);
  std::span<const std::uint8_t> next() override;
  // "cannot read standard input: " and the system's description of the error, after a
  // failed read.
  const std::optional<Failure>& failure() const { return failure_; }

 private:
  BlockReader& reader_;
  std::unique_ptr<std::uint8_t[]> block_;
  bool ended_ = false;
  std::optional<Failure> failure_;
};

// Standard input decoded from `codeset` (the locale's), for the text reader. It reads only
// when the characters decoded so far have all been handed out, once per request, taking what
// is available. A piece is never empty and stays valid until the next request. A piece ends
// just before a byte sequence that cannot be decoded, and the failure is given only at the
// request that would begin with it; a sequence cut at the end of a block is completed by the
// next read, but one cut by the end of the input cannot be decoded. After the end or a
// failure no read is made again. The reader must outlive this source.
class InputText final : public converter::TextSource {
 public:
  InputText(BlockReader& reader, std::string codeset);
  converter::TextPiece next() override;
  // After a failure outcome, one of: "cannot decode standard input as CODESET (byte offset
  // N)", N counting from the start of the input to the first byte of the sequence, marked
  // unconvertible; "cannot read standard input: " and the system's description of the
  // error; "cannot convert between CODESET and Unicode", when the codeset is unknown to
  // iconv.
  const std::optional<Failure>& failure() const { return failure_; }

 private:
  converter::TextPiece fail(Failure failure);

  BlockReader& reader_;
  std::string codeset_;
  std::unique_ptr<Decoder> decoder_;
  std::unique_ptr<std::uint8_t[]> bytes_;  // read but not yet decoded: [begin_, end_)
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::uint64_t offset_ = 0;  // of bytes_[begin_], from the start of the input
  std::unique_ptr<char32_t[]> chars_;
  bool illegalAhead_ = false;  // bytes_[begin_] starts a sequence that cannot be decoded
  bool inputEnded_ = false;    // read has given 0
  std::optional<converter::TextPiece::Kind> outcome_;  // the end or the failure, once given
  std::optional<Failure> failure_;
};

// Standard output through one fixed buffer of a block, written out when it is full and by
// finish(). bytes() takes raw bytes, which go out unchanged; text() takes characters, which
// are encoded in `codeset` (the locale's). Both sinks stay valid as long as the Output, and
// the writer must outlive it. The first failure stops the output: every later put returns
// false and nothing more is written.
class Output {
 public:
  Output(BlockWriter& writer, std::string codeset);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  converter::ByteSink& bytes() { return bytes_; }
  converter::TextSink& text() { return text_; }

  // Writes out what is buffered, after bringing a stateful encoding back to its initial
  // shift state. Returns false when the output has failed or broken, now or before.
  bool finish();

  // Why the output failed, one of: "cannot encode U+XXXX as CODESET" (the character in at
  // least four upper-case hexadecimal digits), marked unconvertible, after everything before
  // it has been written; "cannot write standard output: " and the system's description of
  // the error; "cannot convert between CODESET and Unicode", at the first text when the
  // codeset is unknown to iconv. None after a broken pipe.
  const std::optional<Failure>& failure() const { return failure_; }
  // Whether a write found the pipe broken (EPIPE), which stops the output quietly.
  bool broken() const { return broken_; }

 private:
  class ByteSide final : public converter::ByteSink {
   public:
    explicit ByteSide(Output& output) : output_(output) {}
    bool put(std::span<const std::uint8_t> piece) override { return output_.putBytes(piece); }

   private:
    Output& output_;
  };
  class TextSide final : public converter::TextSink {
   public:
    explicit TextSide(Output& output) : output_(output) {}
    bool put(std::u32string_view piece) override { return output_.putText(piece); }

   private:
    Output& output_;
  };

  bool putBytes(std::span<const std::uint8_t> piece);
  bool putText(std::u32string_view piece);
  bool stopped() const { return failure_.has_value() || broken_; }
  std::span<std::uint8_t> room() { return {buffer_.get() + size_, streamBlockSize - size_}; }
  // Writes the buffer out and empties it; false when the write failed or broke.
  bool flush();
  // Appends what ends the encoder's shift state, flushing when it needs room.
  bool closeShiftState();
  // Writes what came before a failure, then keeps the failure (unless the write failed).
  bool failAfterFlush(Failure failure);

  BlockWriter& writer_;
  std::string codeset_;
  std::unique_ptr<Encoder> encoder_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t size_ = 0;
  bool shifted_ = false;  // text has gone through the encoder since its state was closed
  bool broken_ = false;
  std::optional<Failure> failure_;
  ByteSide bytes_{*this};
  TextSide text_{*this};
};

}  // namespace cli
