#pragma once

#include <cstddef>
#include <string>

namespace tamsel {

// Whether a field's text before the cursor, read after a paste, shows the pasted words: it ends with the
// words' last characters and it changed from `before`, or `cursorAdvanced`, the cursor stands further into
// the field than it did (the same words said again and again leave a read's last few hundred characters
// as they were). Only the words' tail is compared, since a read holds no more; line breaks are left out on
// both sides, which a single-line field drops.
bool pasteShown(const std::string& before, const std::string& now, const std::string& words,
                bool cursorAdvanced);

// Whether a field that showed `before` before the cursor shows the words after it whole, every
// character of them, as text typed key by key must: the text before the cursor is `before` followed by
// the words, or the last `readLimit` characters (graphemes) of that where a read holds no more. Line
// breaks are left out on both sides, which a single-line field drops.
bool wholeTextShown(const std::string& before, const std::string& now, const std::string& words,
                    std::size_t readLimit);

} // namespace tamsel
