// Standard output's text encoding: the built-in UTF-8 encoder (codeset "UTF-8") and iconv's
// (the same encoding named "utf-8") must write the same bytes and fail at the same character
// with the same message, for any characters cut into any pieces, with output taken in random
// amounts per write.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/standard_streams.h"
#include "fuzz/fuzz_support.h"

namespace {

// Takes what is written, in amounts from the given sizes, like a pipe taking part of a write.
class CapturingWriter final : public cli::BlockWriter {
 public:
  explicit CapturingWriter(fuzz::PieceSizes sizes) : sizes_(sizes) {}
  long write(const std::uint8_t* bytes, std::size_t size) override {
    const std::size_t taken = std::min(size, sizes_.next());
    written.append(reinterpret_cast<const char*>(bytes), taken);
    return static_cast<long>(taken);
  }
  std::string written;

 private:
  fuzz::PieceSizes sizes_;
};

struct Encoded {
  std::string bytes;
  std::optional<std::string> failure;
};

Encoded encode(const std::u32string& text, const std::string& codeset, fuzz::PieceSizes sizes) {
  CapturingWriter writer(sizes);
  cli::Output output(writer, codeset);
  std::size_t at = 0;
  bool ok = true;
  while (ok && at < text.size()) {
    const std::size_t n = std::min(sizes.next(), text.size() - at);
    ok = output.text().put(std::u32string_view(text).substr(at, n));
    at += n;
  }
  if (ok) ok = output.finish();
  Encoded encoded{writer.written, std::nullopt};
  if (output.failure()) encoded.failure = output.failure()->description;
  FUZZ_CHECK(ok == !encoded.failure.has_value(), codeset.c_str());
  return encoded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const fuzz::PieceSizes sizes(data[0], data[1]);
  // Characters from the input: mostly from the range the text writer produces, now and then
  // any 32-bit value (surrogates and values past U+10FFFF included).
  std::u32string text;
  for (std::size_t i = 2; i < size; ++i) {
    const std::uint8_t b = data[i];
    if (b >= 0xF0 && i + 4 < size) {
      text += static_cast<char32_t>(data[i + 1] | data[i + 2] << 8 | data[i + 3] << 16 |
                                    static_cast<std::uint32_t>(data[i + 4]) << 24);
      i += 4;
    } else if (b >= 0x80) {
      text += static_cast<char32_t>(0x2500 + (b & 0x7F) * 11);  // across blocks and kana
    } else {
      text += static_cast<char32_t>(b);
    }
  }
  const Encoded fast = encode(text, "UTF-8", sizes);
  Encoded viaIconv = encode(text, "utf-8", sizes);
  if (viaIconv.failure) {
    const std::string name = "utf-8";
    const std::size_t at = viaIconv.failure->rfind(name);
    FUZZ_CHECK(at != std::string::npos, "iconv's UTF-8");
    viaIconv.failure->replace(at, name.size(), "UTF-8");
  }
  FUZZ_CHECK(fast.bytes == viaIconv.bytes, "same bytes written");
  FUZZ_CHECK(fast.failure == viaIconv.failure, "same failure");
  return 0;
}
