// Decodes the input as the command's standard input, through cli::InputText, in one block
// and in blocks of random sizes: the characters handed out, the outcome (the end or a
// failure) and the failure's description must be the same however the reads cut the input,
// and so the failure comes after the same characters. Done for "UTF-8", which has a decoder
// of its own, for iconv's UTF-8 (under the name "utf-8", which the built-in codec does not
// take) against the built-in one, and for "EUC-JP". The two UTF-8 decoders are also compared
// step by step, over random windows of input and random room for output. For UTF-8 the
// characters must also be, encoded again, exactly the bytes up to the offset that a failure
// names, or the whole input.
//
// Input: two bytes that choose the random block sizes (fuzz::PieceSizes) and, by the top
// bit of the first, the codeset (set: EUC-JP); then the bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/codec.h"
#include "cli/standard_streams.h"
#include "converter/pieces.h"
#include "fuzz/fuzz_support.h"

namespace {

using converter::TextPiece;

// Hands out the input in blocks of the sizes given (as much as asked for without sizes), like
// read(2). Stops the run when asked for no room or asked again after giving the end.
class ScriptedReader final : public cli::BlockReader {
 public:
  ScriptedReader(std::span<const std::uint8_t> input, std::optional<fuzz::PieceSizes> sizes,
                 const char* reading)
      : input_(input), sizes_(sizes), reading_(reading) {}

  long read(std::uint8_t* buffer, std::size_t size) override {
    FUZZ_CHECK(size > 0, reading_);
    FUZZ_CHECK(!ended_, reading_);
    std::size_t k = std::min(size, input_.size() - handed_);
    if (sizes_) k = std::min(k, sizes_->next());
    std::memcpy(buffer, input_.data() + handed_, k);
    handed_ += k;
    ended_ = k == 0;
    return static_cast<long>(k);
  }

 private:
  std::span<const std::uint8_t> input_;
  std::optional<fuzz::PieceSizes> sizes_;
  const char* reading_;
  std::size_t handed_ = 0;
  bool ended_ = false;
};

// All that a text source gave until its end or failure.
struct Decoded {
  std::u32string chars;
  std::optional<std::string> failure;  // the description
  bool operator==(const Decoded&) const = default;
};

bool isScalarValue(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

Decoded decode(std::span<const std::uint8_t> input, const std::string& codeset,
               std::optional<fuzz::PieceSizes> sizes, const char* reading) {
  ScriptedReader reader(input, sizes, reading);
  cli::InputText text(reader, codeset);
  Decoded decoded;
  for (;;) {
    const TextPiece piece = text.next();
    switch (piece.kind) {
      case TextPiece::Kind::piece:
        FUZZ_CHECK(!piece.chars.empty(), reading);
        FUZZ_CHECK(std::all_of(piece.chars.begin(), piece.chars.end(), isScalarValue), reading);
        decoded.chars += piece.chars;
        break;
      case TextPiece::Kind::end:
        FUZZ_CHECK(!text.failure().has_value(), reading);
        return decoded;
      case TextPiece::Kind::failure:
        FUZZ_CHECK(text.failure().has_value(), reading);
        decoded.failure = text.failure()->description;
        return decoded;
    }
  }
}

// Stops the run when two decodings differ, after telling both.
void checkSame(const Decoded& a, const Decoded& b, const char* reading) {
  if (a == b) return;
  for (const Decoded* d : {&a, &b}) {
    std::fprintf(stderr, "%zu characters:", d->chars.size());
    for (char32_t c : d->chars) std::fprintf(stderr, " U+%04X", static_cast<unsigned>(c));
    std::fprintf(stderr, "; then %s\n", d->failure ? d->failure->c_str() : "the end");
  }
  FUZZ_CHECK(a == b, reading);
}

// The description with every occurrence of one codeset name replaced by another.
std::string renamed(std::string description, const std::string& from, const std::string& to) {
  for (std::size_t at = description.find(from); at != std::string::npos;
       at = description.find(from, at + to.size())) {
    description.replace(at, from.size(), to);
  }
  return description;
}

// The characters encoded in UTF-8, each in its shortest form.
std::string utf8Of(const std::u32string& chars) {
  std::string bytes;
  for (char32_t c : chars) {
    const int length = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    bytes += static_cast<char>(length == 1 ? c : (0xFF00 >> length & 0xFF) | c >> 6 * (length - 1));
    for (int k = length - 2; k >= 0; --k) bytes += static_cast<char>(0x80 | (c >> 6 * k & 0x3F));
  }
  return bytes;
}

// The byte offset that a decoding failure names, as in "... (byte offset 12)"; none when the
// description names none.
std::optional<std::size_t> offsetOf(const std::string& description) {
  constexpr std::string_view marker = "(byte offset ";
  const std::size_t at = description.find(marker);
  if (at == std::string::npos) return std::nullopt;
  std::size_t offset = 0;
  std::size_t i = at + marker.size();
  if (i == description.size() || description[i] < '0' || description[i] > '9') return std::nullopt;
  for (; i < description.size() && description[i] >= '0' && description[i] <= '9'; ++i) {
    offset = offset * 10 + static_cast<std::size_t>(description[i] - '0');
  }
  if (description.compare(i, std::string::npos, ")") != 0) return std::nullopt;
  return offset;
}

// Runs both decoders over windows of the input that grow by random sizes, with random room
// for the output, and compares every step: what each took, gave and why it stopped.
void compareUtf8Decoders(std::span<const std::uint8_t> input, fuzz::PieceSizes sizes) {
  const char* reading = "UTF-8 decoders step by step";
  const std::unique_ptr<cli::Decoder> builtIn = cli::makeUtf8Decoder();
  const std::unique_ptr<cli::Decoder> iconv = cli::openIconvDecoder("UTF-8");
  FUZZ_CHECK(iconv != nullptr, reading);
  std::vector<char32_t> builtInOut(sizes.largest());
  std::vector<char32_t> iconvOut(sizes.largest());
  std::size_t at = 0;
  std::size_t windowEnd = 0;
  for (;;) {
    windowEnd = std::min(input.size(), std::max(windowEnd, at) + sizes.next());
    const std::span<const std::uint8_t> window = input.subspan(at, windowEnd - at);
    const std::size_t room = sizes.next();
    const cli::CodecResult a = builtIn->convert(window, {builtInOut.data(), room});
    const cli::CodecResult b = iconv->convert(window, {iconvOut.data(), room});
    // When the output is full and the next sequence is cut or illegal, both statuses are
    // true: iconv tells what is wrong with the sequence, the built-in decoder that the
    // output is full (and tells the rest at the next step, at the same byte). Standard input
    // never fills its output, which has room for a character per byte.
    const bool bothTrue =
        a.consumed == b.consumed && a.produced == room && b.produced == room &&
        a.status == cli::CodecStatus::outputFull &&
        (b.status == cli::CodecStatus::incomplete || b.status == cli::CodecStatus::illegal);
    if (a != b && !bothTrue) {
      std::fprintf(stderr,
                   "at byte %zu, window of %zu bytes, room for %zu: built-in took %zu, gave "
                   "%zu, status %d; iconv took %zu, gave %zu, status %d\n",
                   at, window.size(), room, a.consumed, a.produced, static_cast<int>(a.status),
                   b.consumed, b.produced, static_cast<int>(b.status));
    }
    FUZZ_CHECK(a == b || bothTrue, reading);
    FUZZ_CHECK(std::equal(builtInOut.begin(), builtInOut.begin() + a.produced, iconvOut.begin()),
               reading);
    at += a.consumed;
    switch (a.status) {
      case cli::CodecStatus::done:
        if (at == input.size()) return;
        break;
      case cli::CodecStatus::outputFull:
        break;
      case cli::CodecStatus::incomplete:
        if (windowEnd == input.size()) return;
        break;
      case cli::CodecStatus::illegal:
        return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const fuzz::PieceSizes sizes(data[0], data[1]);
  const std::span<const std::uint8_t> input(data + 2, size - 2);

  // Standard input's source is costly to set up (two blocks of buffers), so each input goes
  // through one codeset: EUC-JP when the top bit of the first byte is set, else UTF-8.
  if (data[0] & 0x80) {
    const Decoded eucJp = decode(input, "EUC-JP", std::nullopt, "EUC-JP in one block");
    checkSame(decode(input, "EUC-JP", sizes, "EUC-JP in random blocks"), eucJp,
              "EUC-JP in random blocks");
    return 0;
  }
  const Decoded utf8 = decode(input, "UTF-8", std::nullopt, "UTF-8 in one block");
  // The characters, encoded again, are the bytes before the sequence that the failure names
  // (a byte of the input), or all of the bytes.
  std::size_t decodedUpTo = input.size();
  if (utf8.failure) {
    const std::optional<std::size_t> offset = offsetOf(*utf8.failure);
    FUZZ_CHECK(offset.has_value() && *offset < input.size(), "UTF-8 in one block");
    decodedUpTo = *offset;
  }
  FUZZ_CHECK(utf8Of(utf8.chars) == std::string(input.begin(), input.begin() + decodedUpTo),
             "UTF-8 in one block");
  checkSame(decode(input, "UTF-8", sizes, "UTF-8 in random blocks"), utf8,
            "UTF-8 in random blocks");
  Decoded viaIconv = decode(input, "utf-8", sizes, "iconv's UTF-8 in random blocks");
  if (viaIconv.failure) viaIconv.failure = renamed(*viaIconv.failure, "utf-8", "UTF-8");
  checkSame(viaIconv, utf8, "iconv's UTF-8 in random blocks");
  compareUtf8Decoders(input, sizes);
  return 0;
}
