#pragma once

// Conversion between the bytes of a codeset and Unicode code points (UTF-32 values), in
// steps over caller-owned buffers. Two implementations sit behind each interface: iconv's,
// for any codeset it knows, and a built-in UTF-8 codec that gives exactly what glibc's iconv
// gives for "UTF-8" (the same characters and the same errors at the same places), only faster.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace cli {

// How one conversion step ended.
enum class CodecStatus {
  done,        // all of the input was converted
  outputFull,  // the output has no room for the next character
  incomplete,  // the rest of the input is the start of a sequence that more input may complete
  illegal,     // the rest of the input begins with a sequence that cannot be converted
};

// The outcome of one step: the units of input taken and of output written, both counted from
// the start of the buffers given, and why the step stopped.
struct CodecResult {
  std::size_t consumed;
  std::size_t produced;
  CodecStatus status;
  bool operator==(const CodecResult&) const = default;
};

// Turns the bytes of one codeset into code points, step by step. A decoder keeps its shift
// state between steps; the bytes of an incomplete sequence are not consumed, so the caller
// hands them in again, followed by more input.
class Decoder {
 public:
  virtual ~Decoder() = default;
  // Decodes from the start of `in` into `out` as far as it can: every character whose
  // sequence is whole and legal, up to the first sequence that is not, or until `out` is full.
  virtual CodecResult convert(std::span<const std::uint8_t> in, std::span<char32_t> out) = 0;
};

// Turns code points into the bytes of one codeset, step by step, keeping its shift state.
class Encoder {
 public:
  virtual ~Encoder() = default;
  // Encodes from the start of `in` into `out` as far as it can: up to the first character
  // the codeset cannot represent (illegal, with consumed at that character), or until `out`
  // is full. Never incomplete.
  virtual CodecResult convert(std::u32string_view in, std::span<std::uint8_t> out) = 0;
  // Writes into `out` whatever brings the output back to the initial shift state (and any
  // character the encoder holds back); nothing for a stateless codeset. consumed is 0; the
  // status is done, or outputFull when `out` is too small, to be called again with more room.
  virtual CodecResult finish(std::span<std::uint8_t> out) = 0;
};

// The decoder and encoder for `codeset` (a name as nl_langinfo(CODESET) gives it): the
// built-in UTF-8 codec when the name is exactly "UTF-8", iconv's otherwise; nullptr when
// iconv cannot convert between the codeset and Unicode.
std::unique_ptr<Decoder> openDecoder(const std::string& codeset);
std::unique_ptr<Encoder> openEncoder(const std::string& codeset);

// iconv's conversion, without //TRANSLIT or //IGNORE, for any codeset; nullptr when iconv
// cannot convert between the codeset and Unicode.
std::unique_ptr<Decoder> openIconvDecoder(const std::string& codeset);
std::unique_ptr<Encoder> openIconvEncoder(const std::string& codeset);

// The built-in UTF-8 codec. Like glibc, the decoder takes a lead byte C2-DF, E0-EF, F0-F7,
// F8-FB or FC-FD as the start of a 2- to 6-byte sequence (so that a prefix of one is
// incomplete), and rejects C0, C1, FE, FF, a stray continuation byte, an overlong form, a
// surrogate and anything above U+10FFFF (so every 5- or 6-byte form) as illegal. The encoder
// rejects surrogates and values above U+10FFFF.
std::unique_ptr<Decoder> makeUtf8Decoder();
std::unique_ptr<Encoder> makeUtf8Encoder();

}  // namespace cli
