#pragma once

// Constant data of the text table, generated at build time from ui_copy.tsv.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace uicopy_data {

// Keys sorted by their bytes.
extern const std::size_t keyCount;
extern const std::string_view keys[];
// An open-addressing hash table over the keys (a power of two in size): the
// hash of a key (keyHash in ui_copy.cpp) picks the first slot, probing goes on to the
// next slot; a slot holds the key's index plus one, 0 when empty.
extern const std::size_t slotCount;
extern const std::uint16_t keySlots[];
// texts[language][index of key], UTF-16; an empty view with a null data
// pointer means the language has no text of its own. Languages in the order
// nl, en, de, fr, es.
extern const std::u16string_view *const texts[];

// A text with placeholders split into literal runs and placeholders (a
// placeholder piece spans its braces), in UTF-16 units of the text.
struct TextPiece
{
    std::uint16_t begin;
    std::uint16_t length;
    bool placeholder;
};
extern const TextPiece pieces[];
// pieceRuns[language][index of key]: the text's pieces are pieces[first] and
// the count - 1 after it. A count of 0 is a text without placeholders; a count
// of 0xff a text with a brace outside any placeholder.
struct PieceRun
{
    std::uint16_t first;
    std::uint8_t count;
};
extern const PieceRun *const pieceRuns[];

} // namespace uicopy_data
