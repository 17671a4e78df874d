#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "converter/code_line.h"

// The BASIC character set: one byte per character in a program image, mapped to and from
// Unicode characters by three constant tables and a few fixed rules.
namespace converter {

// One entry of graphicTable or kanaTable: a code and the character it stands for.
struct CodeChar {
  std::uint8_t code;
  char32_t character;
};

// One entry of voicedKanaTable: a precomposed voiced or semi-voiced katakana and the two
// codes it is written as, the unvoiced katakana's code, then the voicing mark's.
struct VoicedKana {
  char32_t character;
  std::array<std::uint8_t, 2> codes;
};

// Graphics, one entry per code 0x80-0x9F in ascending order. Searched from the first entry:
// from code to character after kanaTable, from character to code last of the tables, so its
// middle dot U+30FB (0x90) is never found that way (kanaTable's 0xA5 is).
inline constexpr std::array<CodeChar, 32> graphicTable{{
    {0x80, U'\u2003'},  // em space
    {0x81, U'\u2598'},  // quadrant upper left
    {0x82, U'\u259D'},  // quadrant upper right
    {0x83, U'\u2580'},  // upper half block
    {0x84, U'\u2596'},  // quadrant lower left
    {0x85, U'\u258C'},  // left half block
    {0x86, U'\u259E'},  // quadrant upper right and lower left
    {0x87, U'\u259B'},  // quadrant upper left and upper right and lower left
    {0x88, U'\u2597'},  // quadrant lower right
    {0x89, U'\u259A'},  // quadrant upper left and lower right
    {0x8A, U'\u2590'},  // right half block
    {0x8B, U'\u259C'},  // quadrant upper left and upper right and lower right
    {0x8C, U'\u2584'},  // lower half block
    {0x8D, U'\u2599'},  // quadrant upper left and lower left and lower right
    {0x8E, U'\u259F'},  // quadrant upper right and lower left and lower right
    {0x8F, U'\u2588'},  // full block
    {0x90, U'\u30FB'},  // katakana middle dot
    {0x91, U'\u2501'},  // box drawings heavy horizontal
    {0x92, U'\u2503'},  // box drawings heavy vertical
    {0x93, U'\u254B'},  // box drawings heavy vertical and horizontal
    {0x94, U'\u252B'},  // box drawings heavy vertical and left
    {0x95, U'\u2523'},  // box drawings heavy vertical and right
    {0x96, U'\u253B'},  // box drawings heavy up and horizontal
    {0x97, U'\u2533'},  // box drawings heavy down and horizontal
    {0x98, U'\u250F'},  // box drawings heavy down and right
    {0x99, U'\u2513'},  // box drawings heavy down and left
    {0x9A, U'\u2517'},  // box drawings heavy up and right
    {0x9B, U'\u251B'},  // box drawings heavy up and left
    {0x9C, U'\u25E4'},  // black upper left triangle
    {0x9D, U'\u25E5'},  // black upper right triangle
    {0x9E, U'\u25E3'},  // black lower left triangle
    {0x9F, U'\u25E2'},  // black lower right triangle
}};

// The yen sign, Japanese punctuation, katakana in the order of the half-width katakana block
// and the two spacing voicing marks, one entry per code 0xA0-0xDF in ascending order. For
// 0xA1-0xDF the character is the full-width form of the half-width character at
// halfwidthOffset + code. Searched from the first entry, before the other tables.
inline constexpr std::array<CodeChar, 64> kanaTable{{
    {0xA0, U'\uFFE5'},  // fullwidth yen sign
    {0xA1, U'\u3002'},  // ideographic full stop
    {0xA2, U'\u300C'},  // left corner bracket
    {0xA3, U'\u300D'},  // right corner bracket
    {0xA4, U'\u3001'},  // ideographic comma
    {0xA5, U'\u30FB'},  // katakana middle dot
    {0xA6, U'\u30F2'},  // katakana letter wo
    {0xA7, U'\u30A1'},  // katakana letter small a
    {0xA8, U'\u30A3'},  // katakana letter small i
    {0xA9, U'\u30A5'},  // katakana letter small u
    {0xAA, U'\u30A7'},  // katakana letter small e
    {0xAB, U'\u30A9'},  // katakana letter small o
    {0xAC, U'\u30E3'},  // katakana letter small ya
    {0xAD, U'\u30E5'},  // katakana letter small yu
    {0xAE, U'\u30E7'},  // katakana letter small yo
    {0xAF, U'\u30C3'},  // katakana letter small tu
    {0xB0, U'\u30FC'},  // katakana-hiragana prolonged sound mark
    {0xB1, U'\u30A2'},  // katakana letter a
    {0xB2, U'\u30A4'},  // katakana letter i
    {0xB3, U'\u30A6'},  // katakana letter u
    {0xB4, U'\u30A8'},  // katakana letter e
    {0xB5, U'\u30AA'},  // katakana letter o
    {0xB6, U'\u30AB'},  // katakana letter ka
    {0xB7, U'\u30AD'},  // katakana letter ki
    {0xB8, U'\u30AF'},  // katakana letter ku
    {0xB9, U'\u30B1'},  // katakana letter ke
    {0xBA, U'\u30B3'},  // katakana letter ko
    {0xBB, U'\u30B5'},  // katakana letter sa
    {0xBC, U'\u30B7'},  // katakana letter si
    {0xBD, U'\u30B9'},  // katakana letter su
    {0xBE, U'\u30BB'},  // katakana letter se
    {0xBF, U'\u30BD'},  // katakana letter so
    {0xC0, U'\u30BF'},  // katakana letter ta
    {0xC1, U'\u30C1'},  // katakana letter ti
    {0xC2, U'\u30C4'},  // katakana letter tu
    {0xC3, U'\u30C6'},  // katakana letter te
    {0xC4, U'\u30C8'},  // katakana letter to
    {0xC5, U'\u30CA'},  // katakana letter na
    {0xC6, U'\u30CB'},  // katakana letter ni
    {0xC7, U'\u30CC'},  // katakana letter nu
    {0xC8, U'\u30CD'},  // katakana letter ne
    {0xC9, U'\u30CE'},  // katakana letter no
    {0xCA, U'\u30CF'},  // katakana letter ha
    {0xCB, U'\u30D2'},  // katakana letter hi
    {0xCC, U'\u30D5'},  // katakana letter hu
    {0xCD, U'\u30D8'},  // katakana letter he
    {0xCE, U'\u30DB'},  // katakana letter ho
    {0xCF, U'\u30DE'},  // katakana letter ma
    {0xD0, U'\u30DF'},  // katakana letter mi
    {0xD1, U'\u30E0'},  // katakana letter mu
    {0xD2, U'\u30E1'},  // katakana letter me
    {0xD3, U'\u30E2'},  // katakana letter mo
    {0xD4, U'\u30E4'},  // katakana letter ya
    {0xD5, U'\u30E6'},  // katakana letter yu
    {0xD6, U'\u30E8'},  // katakana letter yo
    {0xD7, U'\u30E9'},  // katakana letter ra
    {0xD8, U'\u30EA'},  // katakana letter ri
    {0xD9, U'\u30EB'},  // katakana letter ru
    {0xDA, U'\u30EC'},  // katakana letter re
    {0xDB, U'\u30ED'},  // katakana letter ro
    {0xDC, U'\u30EF'},  // katakana letter wa
    {0xDD, U'\u30F3'},  // katakana letter n
    {0xDE, U'\u309B'},  // katakana-hiragana voiced sound mark
    {0xDF, U'\u309C'},  // katakana-hiragana semi-voiced sound mark
}};

// The precomposed katakana that decompose into a kanaTable katakana and the combining mark
// U+3099 (written 0xDE) or U+309A (written 0xDF). Read only from character to codes, after
// kanaTable.
inline constexpr std::array<VoicedKana, 28> voicedKanaTable{{
    {U'\u30AC', {0xB6, 0xDE}},  // katakana letter ga
    {U'\u30AE', {0xB7, 0xDE}},  // katakana letter gi
    {U'\u30B0', {0xB8, 0xDE}},  // katakana letter gu
    {U'\u30B2', {0xB9, 0xDE}},  // katakana letter ge
    {U'\u30B4', {0xBA, 0xDE}},  // katakana letter go
    {U'\u30B6', {0xBB, 0xDE}},  // katakana letter za
    {U'\u30B8', {0xBC, 0xDE}},  // katakana letter zi
    {U'\u30BA', {0xBD, 0xDE}},  // katakana letter zu
    {U'\u30BC', {0xBE, 0xDE}},  // katakana letter ze
    {U'\u30BE', {0xBF, 0xDE}},  // katakana letter zo
    {U'\u30C0', {0xC0, 0xDE}},  // katakana letter da
    {U'\u30C2', {0xC1, 0xDE}},  // katakana letter di
    {U'\u30C5', {0xC2, 0xDE}},  // katakana letter du
    {U'\u30C7', {0xC3, 0xDE}},  // katakana letter de
    {U'\u30C9', {0xC4, 0xDE}},  // katakana letter do
    {U'\u30D0', {0xCA, 0xDE}},  // katakana letter ba
    {U'\u30D1', {0xCA, 0xDF}},  // katakana letter pa
    {U'\u30D3', {0xCB, 0xDE}},  // katakana letter bi
    {U'\u30D4', {0xCB, 0xDF}},  // katakana letter pi
    {U'\u30D6', {0xCC, 0xDE}},  // katakana letter bu
    {U'\u30D7', {0xCC, 0xDF}},  // katakana letter pu
    {U'\u30D9', {0xCD, 0xDE}},  // katakana letter be
    {U'\u30DA', {0xCD, 0xDF}},  // katakana letter pe
    {U'\u30DC', {0xCE, 0xDE}},  // katakana letter bo
    {U'\u30DD', {0xCE, 0xDF}},  // katakana letter po
    {U'\u30F4', {0xB3, 0xDE}},  // katakana letter vu
    {U'\u30F7', {0xDC, 0xDE}},  // katakana letter va
    {U'\u30FA', {0xA6, 0xDE}},  // katakana letter vo
}};

// The code of every character without a code of its own; also graphicTable's full block.
inline constexpr std::uint8_t replacementCode = 0x8F;
// The character of every code without a character of its own: the full block, 0x8F's.
inline constexpr char32_t fallbackCharacter = U'\u2588';
// U+00A5 shares the fullwidth yen sign's code.
inline constexpr char32_t yenSign = U'\u00A5';
inline constexpr std::uint8_t yenCode = 0xA0;
// The half-width forms U+FF61-U+FF9F take the codes of their full-width forms, 0xA1-0xDF.
inline constexpr char32_t halfwidthFirst = U'\uFF61';
inline constexpr char32_t halfwidthLast = U'\uFF9F';
inline constexpr char32_t halfwidthOffset = 0xFEC0;  // half-width character minus its code

// One or two codes, in order. When count is 1, code[1] is 0, so that == compares results.
struct Codes {
  std::uint8_t count;
  std::array<std::uint8_t, 2> code;
  bool operator==(const Codes&) const = default;
};

// The character-to-codes rules written out one by one, searching the tables in stored order:
// the definition that charToBytes's lookup tables are built from and are tested against.
// Slow; use charToBytes.
constexpr Codes charToBytesByRules(char32_t c) {
  // 1. ASCII and the control characters: the code point itself.
  if (c < 0x80) return {1, {static_cast<std::uint8_t>(c), 0}};
  // 2. kanaTable, first match.
  for (const CodeChar& entry : kanaTable) {
    if (entry.character == c) return {1, {entry.code, 0}};
  }
  // 3. voicedKanaTable, first match: two codes.
  for (const VoicedKana& entry : voicedKanaTable) {
    if (entry.character == c) return {2, entry.codes};
  }
  // 4. The yen sign.
  if (c == yenSign) return {1, {yenCode, 0}};
  // 5. The half-width forms.
  if (c >= halfwidthFirst && c <= halfwidthLast) {
    return {1, {static_cast<std::uint8_t>(c - halfwidthOffset), 0}};
  }
  // 6. graphicTable, first match.
  for (const CodeChar& entry : graphicTable) {
    if (entry.character == c) return {1, {entry.code, 0}};
  }
  // 7. Everything else, whatever the value: the replacement code.
  return {1, {replacementCode, 0}};
}

// The code-to-character rules written out one by one, searching the tables in stored order:
// the definition that byteToChar's lookup table is built from and is tested against. Slow;
// use byteToChar.
constexpr char32_t byteToCharByRules(std::uint8_t code) {
  // 1. Printable ASCII: the code itself.
  if (code >= 0x20 && code <= 0x7E) return code;
  // 2. kanaTable, then 3. graphicTable, first match.
  for (const CodeChar& entry : kanaTable) {
    if (entry.code == code) return entry.character;
  }
  for (const CodeChar& entry : graphicTable) {
    if (entry.code == code) return entry.character;
  }
  // 4. Control codes, 0x7F and 0xE0-0xFF.
  return fallbackCharacter;
}

namespace charset_internal {

// charToBytes's lookup: the Basic Multilingual Plane in pages of 256 code points, each entry
// holding charToBytesByRules of its code point packed as charToPackedCodes gives it. Only the
// pages that hold a character with a code other than replacementCode are stored (checked at
// compile time, in charset.cpp); every other page shares one page of replacementCode. Two
// loads and no branch per character.
constexpr std::uint32_t pack(Codes codes) {
  return static_cast<std::uint32_t>(codes.code[0] | codes.code[1] << 8 | codes.count << 16);
}

// The high bytes of the stored pages: ASCII and the yen sign, the em space, the blocks,
// triangles and box drawing, the kana, the half-width forms and the fullwidth yen sign.
inline constexpr std::array<std::uint8_t, 5> storedPages{0x00, 0x20, 0x25, 0x30, 0xFF};
inline constexpr std::size_t pageSize = 256;
inline constexpr std::size_t sharedPage = storedPages.size();

// The stored pages one after another, then the shared page.
inline constexpr std::array<std::uint32_t, (storedPages.size() + 1)* pageSize> pages = [] {
  std::array<std::uint32_t, (storedPages.size() + 1) * pageSize> all{};
  for (std::size_t p = 0; p < storedPages.size(); ++p) {
    for (std::size_t low = 0; low < pageSize; ++low) {
      all[p * pageSize + low] =
          pack(charToBytesByRules(static_cast<char32_t>(storedPages[p] << 8 | low)));
    }
  }
  for (std::size_t low = 0; low < pageSize; ++low) {
    all[sharedPage * pageSize + low] = pack({1, {replacementCode, 0}});
  }
  return all;
}();

// For each high byte of a BMP code point, where its page starts in pages.
inline constexpr std::array<std::uint16_t, 256> pageStart = [] {
  std::array<std::uint16_t, 256> start{};
  start.fill(static_cast<std::uint16_t>(sharedPage * pageSize));
  for (std::size_t p = 0; p < storedPages.size(); ++p) {
    start[storedPages[p]] = static_cast<std::uint16_t>(p * pageSize);
  }
  return start;
}();

// byteToCharByRules for each of the 256 codes.
inline constexpr std::array<char32_t, 256> characterOfCode = [] {
  std::array<char32_t, 256> characters{};
  for (std::size_t code = 0; code < characters.size(); ++code) {
    characters[code] = byteToCharByRules(static_cast<std::uint8_t>(code));
  }
  return characters;
}();

}  // namespace charset_internal

// The codes of charToBytes (below) packed in 32 bits, for loops over many characters: the
// first code in bits 0-7, the second (or 0) in bits 8-15, their count in bits 16-23.
constexpr std::uint32_t charToPackedCodes(char32_t c) {
  using namespace charset_internal;
  if (c > 0xFFFF) return pack({1, {replacementCode, 0}});
  return pages[pageStart[c >> 8] + (c & 0xFF)];
}

// The codes of one character, by the rules in order: below U+0080 the code point itself; a
// kanaTable character its code (so U+30FB gives 0xA5, never 0x90); a voicedKanaTable character
// its two codes; U+00A5 0xA0; U+FF61-U+FF9F the code point minus halfwidthOffset; a graphicTable
// character its code; any other value, surrogates and values above U+10FFFF included, the
// one code 0x8F. Never fails.
constexpr Codes charToBytes(char32_t c) {
  const std::uint32_t packed = charToPackedCodes(c);
  return {static_cast<std::uint8_t>(packed >> 16),
          {static_cast<std::uint8_t>(packed), static_cast<std::uint8_t>(packed >> 8)}};
}

// The codes of a statement held as UTF-32, one element per character: the codes that
// charToBytes gives for each character, in order. At least one code per character and at
// most two; empty for an empty statement. Never fails.
Bytes statementToBytes(std::u32string_view statement);

// The character of one code: 0x20-0x7E the same value; 0x80-0xDF the character of its
// graphicTable or kanaTable entry (0x90 and 0xA5 both U+30FB, 0x8F U+2588); every other code
// (0x00-0x1F, 0x7F, 0xE0-0xFF) U+2588. Never a control character, surrogate or character
// above U+FFFF. Never fails.
constexpr char32_t byteToChar(std::uint8_t code) { return charset_internal::characterOfCode[code]; }

}  // namespace converter
