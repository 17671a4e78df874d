/*
 * Moves blocks between the descriptors and the converter's sources and sinks. InputText keeps
 * undecoded bytes from one request to the next, because a sequence may straddle two reads. Output
 * gathers raw bytes and encoded text in one buffer, so they go out in the order they were put, and
 * it closes the encoder's shift state before raw bytes follow text and at the end. A failure is
 * stored and stops later work. finish() must be called, since no destructor writes out the last
 * partial block.
 */
#include "cli/standard_streams.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace cli {
namespace {

std::string unknownCodeset(const std::string& codeset) {
  return "cannot convert between " + codeset + " and Unicode";
}

std::string systemError(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

}  // namespace

long DescriptorReader::read(std::uint8_t* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

long DescriptorWriter::write(const std::uint8_t* bytes, std::size_t size) {
  for (;;) {
    const ssize_t n = ::write(fd_, bytes, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

InputBytes::InputBytes(BlockReader& reader)
    : reader_(reader), block_(std::make_unique_for_overwrite<std::uint8_t[]>(streamBlockSize)) {}

std::span<const std::uint8_t> InputBytes::next() {
  // Without this, a request after the end would read again, which on a terminal could wait for
  // more typing.
  if (ended_) return {};
  const long n = reader_.read(block_.get(), streamBlockSize);
  if (n > 0) return {block_.get(), static_cast<std::size_t>(n)};
  if (n < 0) failure_ = Failure{systemError("cannot read standard input", errno)};
  ended_ = true;
  return {};
}

InputText::InputText(BlockReader& reader, std::string codeset)
    : reader_(reader),
      codeset_(std::move(codeset)),
      decoder_(openDecoder(codeset_)),
      bytes_(std::make_unique_for_overwrite<std::uint8_t[]>(streamBlockSize)),
      chars_(std::make_unique_for_overwrite<char32_t[]>(streamBlockSize)) {}

converter::TextPiece InputText::fail(Failure failure) {
  failure_ = std::move(failure);
  outcome_ = converter::TextPiece::Kind::failure;
  return {converter::TextPiece::Kind::failure, {}};
}

converter::TextPiece InputText::next() {
  if (outcome_) return {*outcome_, {}};
  // An unknown codeset is told at the first request, before any read.
  if (decoder_ == nullptr) return fail({unknownCodeset(codeset_)});
  for (;;) {
    if (!illegalAhead_ && begin_ < end_) {
      const CodecResult result = decoder_->convert({bytes_.get() + begin_, end_ - begin_},
                                                   {chars_.get(), streamBlockSize});
      begin_ += result.consumed;
      offset_ += result.consumed;
      // Characters decoded ahead of a bad sequence are handed out first; the flag makes the next
      // request fail without decoding again. For the bytes 41 42 FF in UTF-8, the first request
      // gives "AB" and the second fails at byte offset 2.
      illegalAhead_ = result.status == CodecStatus::illegal;
      if (result.produced > 0) {
        return {converter::TextPiece::Kind::piece, {chars_.get(), result.produced}};
      }
    }
    // Nothing decoded: the next bytes cannot be decoded, or more are needed.
    if (illegalAhead_ || (inputEnded_ && begin_ < end_)) {
      return fail({"cannot decode standard input as " + codeset_ + " (byte offset " +
                       std::to_string(offset_) + ")",
                   true});
    }
    if (inputEnded_) {
      outcome_ = converter::TextPiece::Kind::end;
      return {converter::TextPiece::Kind::end, {}};
    }
    // Keep the start of a cut sequence and read after it.
    std::copy(bytes_.get() + begin_, bytes_.get() + end_, bytes_.get());
    // With begin_ 65534 and end_ 65536, the two bytes left move to the front, end_ becomes 2 and
    // the next read asks for at most 65534.
    end_ -= begin_;
    begin_ = 0;
    const long n = reader_.read(bytes_.get() + end_, streamBlockSize - end_);
    if (n < 0) return fail({systemError("cannot read standard input", errno)});
    // The loop goes round once more: bytes still left are then a cut sequence and fail, and none
    // left means the end.
    if (n == 0) inputEnded_ = true;
    end_ += static_cast<std::size_t>(n);
  }
}

Output::Output(BlockWriter& writer, std::string codeset)
    : writer_(writer),
      codeset_(std::move(codeset)),
      encoder_(openEncoder(codeset_)),
      buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(streamBlockSize)) {}

bool Output::putBytes(std::span<const std::uint8_t> piece) {
  if (stopped()) return false;
  // Raw bytes must not land inside a shifted stretch of text, where a reader would take them for
  // encoded characters.
  if (shifted_ && !closeShiftState()) return false;
  while (!piece.empty()) {
    const std::size_t n = std::min(piece.size(), streamBlockSize - size_);
    std::copy_n(piece.data(), n, buffer_.get() + size_);
    size_ += n;
    piece = piece.subspan(n);
    // Writing out as soon as the buffer is full leaves room for the next round of the loop.
    if (size_ == streamBlockSize && !flush()) return false;
  }
  return true;
}

bool Output::putText(std::u32string_view piece) {
  if (stopped()) return false;
  // Only text needs the encoder, so raw bytes still go out when the codeset is unknown.
  if (encoder_ == nullptr) return failAfterFlush({unknownCodeset(codeset_)});
  if (!piece.empty()) shifted_ = true;
  while (!piece.empty()) {
    const CodecResult result = encoder_->convert(piece, room());
    size_ += result.produced;
    piece.remove_prefix(result.consumed);
    switch (result.status) {
      case CodecStatus::done:
        break;
      case CodecStatus::outputFull:
        // The unconsumed rest of the piece is tried again with the whole block free.
        if (!flush()) return false;
        break;
      case CodecStatus::incomplete:
      case CodecStatus::illegal: {
        char code[16];
        // The encoder has not consumed the offending character, so it is at the front of the
        // piece. 0x41 would print as U+0041 and 0x1F600 as U+1F600; eight digits, the longest
        // case, still fit in the array.
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(piece.front()));
        // Close the text written so far, so that it stands on its own.
        if (!closeShiftState()) return false;
        return failAfterFlush({"cannot encode " + std::string(code) + " as " + codeset_, true});
      }
    }
  }
  if (size_ == streamBlockSize) return flush();
  return true;
}

bool Output::finish() {
  if (stopped()) return false;
  if (shifted_ && !closeShiftState()) return false;
  return flush();
}

bool Output::closeShiftState() {
  // shifted_ is set only after putText has found an encoder, so encoder_ is not null here.
  shifted_ = false;
  CodecResult result = encoder_->finish(room());
  size_ += result.produced;
  if (result.status == CodecStatus::outputFull) {
    if (!flush()) return false;
    result = encoder_->finish(room());
    size_ += result.produced;
  }
  return true;
}

bool Output::failAfterFlush(Failure failure) {
  // When the flush fails, its own outcome stands and the given failure is dropped.
  if (flush()) failure_ = std::move(failure);
  return false;
}

bool Output::flush() {
  const std::uint8_t* p = buffer_.get();
  std::size_t left = size_;
  // Emptied before the writing, so bytes that a failed write leaves behind are dropped and not
  // sent again.
  size_ = 0;
  while (left > 0) {
    const long n = writer_.write(p, left);
    if (n <= 0) {
      // A writer that takes nothing without an error would never finish: an I/O error.
      const int error = n < 0 ? errno : EIO;
      if (error == EPIPE) {
        broken_ = true;
      } else {
        failure_ = Failure{systemError("cannot write standard output", error)};
      }
      return false;
    }
    // A write may take only part: if 4096 of 65536 bytes are taken, the next call offers the
    // remaining 61440.
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace cli
