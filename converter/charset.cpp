#include "converter/charset.h"

#include <cstddef>
#include <string_view>

namespace converter {

namespace {

// Whether the codes of a table run up from first, one entry per code; this also keeps every
// code once within the table, and apart from the other table's run.
template <std::size_t N>
constexpr bool codesRunFrom(const std::array<CodeChar, N>& table, std::uint8_t first) {
  for (std::size_t i = 0; i < N; ++i) {
    if (static_cast<std::size_t>(table[i].code) != first + i) return false;
  }
  return true;
}

template <typename Table>
constexpr bool charactersDistinct(const Table& table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (table[i].character == table[j].character) return false;
    }
  }
  return true;
}

template <std::size_t N>
constexpr bool holdsCharacter(const std::array<CodeChar, N>& table, char32_t c) {
  for (const CodeChar& entry : table) {
    if (entry.character == c) return true;
  }
  return false;
}

constexpr char32_t kanaCharacter(std::uint8_t code) { return kanaTable[code - 0xA0].character; }

constexpr std::uint8_t voicedMarkCode = 0xDE;
constexpr std::uint8_t semiVoicedMarkCode = 0xDF;

// The first code is a katakana letter of kanaTable (wo, the small letters and the
// prolonged sound mark included, the punctuation and the voicing marks not), the second a
// voicing mark.
constexpr bool voicedCodesValid() {
  for (const VoicedKana& entry : voicedKanaTable) {
    if (entry.codes[0] < 0xA6 || entry.codes[0] > 0xDD) return false;
    if (entry.codes[1] != voicedMarkCode && entry.codes[1] != semiVoicedMarkCode) return false;
  }
  return true;
}

constexpr bool voicedApartFromTables() {
  for (const VoicedKana& entry : voicedKanaTable) {
    if (holdsCharacter(kanaTable, entry.character)) return false;
    if (holdsCharacter(graphicTable, entry.character)) return false;
  }
  return true;
}

// In the katakana block a voiced letter comes right after its unvoiced letter and a
// semi-voiced letter right after that; only vu, va and vo stand apart, after the letter n.
constexpr bool voicedComposeFromTheirCodes() {
  for (const VoicedKana& entry : voicedKanaTable) {
    const char32_t base = kanaCharacter(entry.codes[0]);
    const bool voiced = entry.codes[1] == voicedMarkCode;
    char32_t expected = base + (voiced ? 1 : 2);
    if (entry.character == U'\u30F4') expected = voiced ? U'\u30A6' + 0x4E : 0;  // vu from u
    if (entry.character == U'\u30F7') expected = voiced ? U'\u30EF' + 8 : 0;     // va from wa
    if (entry.character == U'\u30FA') expected = voiced ? U'\u30F2' + 8 : 0;     // vo from wo
    if (entry.character != expected) return false;
  }
  return true;
}

// The full-width forms of the half-width block U+FF61-U+FF9F, typed as characters rather
// than code points, for a second entry of kanaTable 0xA1-0xDF. The last two are the spacing
// marks U+309B and U+309C, not the combining U+3099 and U+309A that U+FF9E and U+FF9F
// decompose to.
constexpr std::u32string_view fullWidthOfHalfwidthBlock =
    U"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホ"
    U"マミムメモヤユヨラリルレロワン゛゜";

constexpr bool kanaAreFullWidthForms() {
  if (fullWidthOfHalfwidthBlock.size() != halfwidthLast - halfwidthFirst + 1) return false;
  for (char32_t half = halfwidthFirst; half <= halfwidthLast; ++half) {
    const auto code = static_cast<std::uint8_t>(half - halfwidthOffset);
    if (kanaCharacter(code) != fullWidthOfHalfwidthBlock[half - halfwidthFirst]) return false;
  }
  return true;
}

// graphicTable typed as characters rather than code points, for a second entry of it; the
// first is the em space.
constexpr std::u32string_view graphicsAsTyped = U"\u2003▘▝▀▖▌▞▛▗▚▐▜▄▙▟█・━┃╋┫┣┻┳┏┓┗┛◤◥◣◢";

constexpr bool graphicsAsTypedMatch() {
  if (graphicsAsTyped.size() != graphicTable.size()) return false;
  for (std::size_t i = 0; i < graphicTable.size(); ++i) {
    if (graphicTable[i].character != graphicsAsTyped[i]) return false;
  }
  return true;
}

constexpr bool inFastRange(char32_t c) {
  using namespace charset_internal;
  return c <= 0xFFFF && pageStart[c >> 8] != sharedPage * pageSize;
}

// charToBytes answers replacementCode outside its stored pages without asking the rules, so
// every character that the rules give another code must lie inside them.
constexpr bool fastRangesHoldAllCodedCharacters() {
  for (const CodeChar& entry : kanaTable) {
    if (!inFastRange(entry.character)) return false;
  }
  for (const VoicedKana& entry : voicedKanaTable) {
    if (!inFastRange(entry.character)) return false;
  }
  for (const CodeChar& entry : graphicTable) {
    if (!inFastRange(entry.character)) return false;
  }
  return inFastRange(yenSign) && inFastRange(halfwidthFirst) && inFastRange(halfwidthLast);
}

static_assert(codesRunFrom(graphicTable, 0x80));
static_assert(codesRunFrom(kanaTable, 0xA0));
static_assert(charactersDistinct(graphicTable));
static_assert(charactersDistinct(kanaTable));
static_assert(charactersDistinct(voicedKanaTable));
static_assert(voicedCodesValid());
static_assert(voicedApartFromTables());
static_assert(voicedComposeFromTheirCodes());
static_assert(kanaAreFullWidthForms());
static_assert(graphicsAsTypedMatch());
static_assert(graphicTable[replacementCode - 0x80].character == fallbackCharacter);
static_assert(kanaTable[yenCode - 0xA0].character == U'\uFFE5');
static_assert(fastRangesHoldAllCodedCharacters());

}  // namespace

Bytes statementToBytes(std::u32string_view statement) {
  Bytes bytes;
  bytes.reserve(statement.size());
  for (const char32_t c : statement) {
    const Codes codes = charToBytes(c);
    bytes.push_back(codes.code[0]);
    if (codes.count == 2) bytes.push_back(codes.code[1]);
  }
  return bytes;
}

}  // namespace converter
