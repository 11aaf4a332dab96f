#pragma once

// Constant data of the text table, generated at build time from ui_copy.tsv.

#include <cstddef>
#include <string_view>

namespace uicopy_data {

// Keys sorted by their bytes.
extern const std::size_t keyCount;
extern const std::string_view keys[];
// texts[language][index of key]; an empty view with a null data pointer means
// the language has no text of its own. Languages in the order nl, en, de, fr, es.
extern const std::string_view *const texts[];

} // namespace uicopy_data
