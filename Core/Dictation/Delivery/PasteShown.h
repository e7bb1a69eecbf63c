#pragma once

#include <cstddef>
#include <string>

namespace tamsel {

// Whether a field's text before the cursor, read after a paste, shows the pasted words: it changed from
// `before` and ends with the words' last characters. Only their tail is compared, since a read holds at
// most the last few hundred characters; line breaks are left out on both sides, which a single-line
// field drops.
bool pasteShown(const std::string& before, const std::string& now, const std::string& words);

// Whether a field that showed `before` before the cursor shows the words after it whole, every
// character of them, as text typed key by key must: the text before the cursor is `before` followed by
// the words, or the last `readLimit` characters (graphemes) of that where a read holds no more. Line
// breaks are left out on both sides, which a single-line field drops.
bool wholeTextShown(const std::string& before, const std::string& now, const std::string& words,
                    std::size_t readLimit);

} // namespace tamsel
