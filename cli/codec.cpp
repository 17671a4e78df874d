#include "cli/codec.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>

namespace cli {
namespace {

// UTF-32 in host byte order: the plain "UTF-32" would add or expect a byte order mark.
constexpr const char* unicodeName =
    std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";
constexpr char32_t maxCodePoint = 0x10FFFF;

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The status of a conversion that iconv stopped early, from its errno.
CodecStatus iconvStatus(int error) {
  switch (error) {
    case E2BIG:
      return CodecStatus::outputFull;
    case EINVAL:
      return CodecStatus::incomplete;
    default:
      return CodecStatus::illegal;
  }
}

// One iconv conversion descriptor, closed with its owner.
class IconvHandle {
 public:
  explicit IconvHandle(iconv_t cd) : cd_(cd) {}
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  ~IconvHandle() { iconv_close(cd_); }

  // Converts bytes to bytes; the counts of the result are in bytes.
  CodecResult convert(const void* in, std::size_t inSize, void* out, std::size_t outSize) {
    if (inSize == 0) return {0, 0, CodecStatus::done};  // a null input would reset the state
    char* inPointer = static_cast<char*>(const_cast<void*>(in));
    char none;  // iconv needs an output pointer even for no room at all
    char* outPointer = outSize == 0 ? &none : static_cast<char*>(out);
    std::size_t inLeft = inSize;
    std::size_t outLeft = outSize;
    const std::size_t converted = iconv(cd_, &inPointer, &inLeft, &outPointer, &outLeft);
    const CodecStatus status =
        converted == static_cast<std::size_t>(-1) ? iconvStatus(errno) : CodecStatus::done;
    return {inSize - inLeft, outSize - outLeft, status};
  }

  CodecResult finish(void* out, std::size_t outSize) {
    char none;
    char* outPointer = outSize == 0 ? &none : static_cast<char*>(out);
    std::size_t outLeft = outSize;
    const std::size_t converted = iconv(cd_, nullptr, nullptr, &outPointer, &outLeft);
    const CodecStatus status =
        converted == static_cast<std::size_t>(-1) ? iconvStatus(errno) : CodecStatus::done;
    return {0, outSize - outLeft, status};
  }

 private:
  iconv_t cd_;
};

std::unique_ptr<IconvHandle> openIconv(const char* to, const char* from) {
  const iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  return std::make_unique<IconvHandle>(cd);
}

class IconvDecoder final : public Decoder {
 public:
  explicit IconvDecoder(std::unique_ptr<IconvHandle> handle) : handle_(std::move(handle)) {}

  CodecResult convert(std::span<const std::uint8_t> in, std::span<char32_t> out) override {
    CodecResult result =
        handle_->convert(in.data(), in.size(), out.data(), out.size() * sizeof(char32_t));
    result.produced /= sizeof(char32_t);
    return result;
  }

 private:
  std::unique_ptr<IconvHandle> handle_;
};

class IconvEncoder final : public Encoder {
 public:
  explicit IconvEncoder(std::unique_ptr<IconvHandle> handle) : handle_(std::move(handle)) {}

  CodecResult convert(std::u32string_view in, std::span<std::uint8_t> out) override {
    CodecResult result =
        handle_->convert(in.data(), in.size() * sizeof(char32_t), out.data(), out.size());
    result.consumed /= sizeof(char32_t);
    return result;
  }

  CodecResult finish(std::span<std::uint8_t> out) override {
    return handle_->finish(out.data(), out.size());
  }

 private:
  std::unique_ptr<IconvHandle> handle_;
};

// An ASCII run is taken eight bytes at a time: one load and one test of their high bits
// give how many of them are ASCII, and all eight are widened (those past the run are
// overwritten later), so short runs cost no more than long ones.
constexpr std::size_t asciiChunk = 8;
constexpr std::uint64_t highBits = 0x8080808080808080;

// How many of the eight bytes loaded into `word` from p, in memory order, come before the
// first with its high bit set.
inline std::size_t asciiBytes(std::uint64_t word) {
  const std::uint64_t high = word & highBits;
  if (high == 0) return asciiChunk;
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(high)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(high)) / 8;
  }
}

class Utf8Decoder final : public Decoder {
 public:
  CodecResult convert(std::span<const std::uint8_t> in, std::span<char32_t> out) override {
    const std::uint8_t* p = in.data();
    const std::uint8_t* const end = p + in.size();
    char32_t* q = out.data();
    char32_t* const outEnd = q + out.size();
    auto result = [&](CodecStatus status) {
      return CodecResult{static_cast<std::size_t>(p - in.data()),
                         static_cast<std::size_t>(q - out.data()), status};
    };
    while (p != end) {
      if (q == outEnd) return result(CodecStatus::outputFull);
      const std::uint8_t lead = *p;
      if (lead < 0x80) {
        while (static_cast<std::size_t>(end - p) >= asciiChunk &&
               static_cast<std::size_t>(outEnd - q) >= asciiChunk) {
          std::uint64_t word;
          std::memcpy(&word, p, asciiChunk);
          const std::size_t n = asciiBytes(word);
          for (std::size_t k = 0; k < asciiChunk; ++k) q[k] = p[k];
          p += n;
          q += n;
          if (n != asciiChunk) break;
        }
        while (p != end && q != outEnd && *p < 0x80) *q++ = *p++;
        continue;
      }
      // The common whole, legal sequences of two and three bytes, straight.
      if (lead >= 0xC2 && lead < 0xF0 && end - p >= 3 && (p[1] & 0xC0) == 0x80) {
        if (lead < 0xE0) {
          *q++ = char32_t(lead & 0x1F) << 6 | (p[1] & 0x3F);
          p += 2;
          continue;
        }
        const char32_t value =
            char32_t(lead & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        if ((p[2] & 0xC0) == 0x80 && value >= 0x800 && !isSurrogate(value)) {
          *q++ = value;
          p += 3;
          continue;
        }
      }
      const std::size_t length = sequenceLength(lead);
      if (length == 0) return result(CodecStatus::illegal);
      char32_t value = lead & (0x7F >> length);
      const std::size_t available = std::min(length, static_cast<std::size_t>(end - p));
      for (std::size_t k = 1; k < available; ++k) {
        if ((p[k] & 0xC0) != 0x80) return result(CodecStatus::illegal);
        value = value << 6 | (p[k] & 0x3F);
      }
      if (available < length) return result(CodecStatus::incomplete);
      if (value < shortest[length] || value > maxCodePoint || isSurrogate(value)) {
        return result(CodecStatus::illegal);
      }
      *q++ = value;
      p += length;
    }
    return result(CodecStatus::done);
  }

 private:
  // The length of the sequence a lead byte begins, 0 for a byte that begins none.
  static std::size_t sequenceLength(std::uint8_t lead) {
    if (lead < 0xC2) return 0;  // a continuation byte, or C0/C1 (always overlong)
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF8) return 4;
    if (lead < 0xFC) return 5;
    if (lead < 0xFE) return 6;
    return 0;
  }
  // The smallest value that needs a sequence of each length; below it the form is overlong.
  static constexpr std::array<char32_t, 7> shortest{0,       0,        0x80,     0x800,
                                                    0x10000, 0x200000, 0x4000000};
};

class Utf8Encoder final : public Encoder {
 public:
  CodecResult convert(std::u32string_view in, std::span<std::uint8_t> out) override {
    const char32_t* p = in.data();
    const char32_t* const end = p + in.size();
    std::uint8_t* q = out.data();
    std::uint8_t* const outEnd = q + out.size();
    auto result = [&](CodecStatus status) {
      return CodecResult{static_cast<std::size_t>(p - in.data()),
                         static_cast<std::size_t>(q - out.data()), status};
    };
    while (p != end) {
      const char32_t c = *p;
      if (c < 0x80) {
        if (q == outEnd) return result(CodecStatus::outputFull);
        while (static_cast<std::size_t>(end - p) >= asciiChunk &&
               static_cast<std::size_t>(outEnd - q) >= asciiChunk) {
          char32_t bits = 0;
          for (std::size_t k = 0; k < asciiChunk; ++k) bits |= p[k];
          if (bits >= 0x80) break;
          for (std::size_t k = 0; k < asciiChunk; ++k) q[k] = static_cast<std::uint8_t>(p[k]);
          p += asciiChunk;
          q += asciiChunk;
        }
        while (p != end && q != outEnd && *p < 0x80) *q++ = static_cast<std::uint8_t>(*p++);
        continue;
      }
      if (c > maxCodePoint || isSurrogate(c)) return result(CodecStatus::illegal);
      const std::size_t length = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
      if (static_cast<std::size_t>(outEnd - q) < length) return result(CodecStatus::outputFull);
      // The lead byte carries the length as that many high one bits; each continuation byte
      // carries six bits of the value, the last byte the lowest six.
      for (std::size_t k = length - 1; k > 0; --k) {
        q[k] = static_cast<std::uint8_t>(0x80 | ((c >> (6 * (length - 1 - k))) & 0x3F));
      }
      q[0] = static_cast<std::uint8_t>((0xFF00 >> length) | (c >> (6 * (length - 1))));
      q += length;
      ++p;
    }
    return result(CodecStatus::done);
  }

  CodecResult finish(std::span<std::uint8_t>) override { return {0, 0, CodecStatus::done}; }
};

constexpr std::string_view utf8Name = "UTF-8";

}  // namespace

std::unique_ptr<Decoder> openIconvDecoder(const std::string& codeset) {
  std::unique_ptr<IconvHandle> handle = openIconv(unicodeName, codeset.c_str());
  if (handle == nullptr) return nullptr;
  return std::make_unique<IconvDecoder>(std::move(handle));
}

std::unique_ptr<Encoder> openIconvEncoder(const std::string& codeset) {
  std::unique_ptr<IconvHandle> handle = openIconv(codeset.c_str(), unicodeName);
  if (handle == nullptr) return nullptr;
  return std::make_unique<IconvEncoder>(std::move(handle));
}

std::unique_ptr<Decoder> makeUtf8Decoder() { return std::make_unique<Utf8Decoder>(); }
std::unique_ptr<Encoder> makeUtf8Encoder() { return std::make_unique<Utf8Encoder>(); }

std::unique_ptr<Decoder> openDecoder(const std::string& codeset) {
  return codeset == utf8Name ? makeUtf8Decoder() : openIconvDecoder(codeset);
}

std::unique_ptr<Encoder> openEncoder(const std::string& codeset) {
  return codeset == utf8Name ? makeUtf8Encoder() : openIconvEncoder(codeset);
}

}  // namespace cli
