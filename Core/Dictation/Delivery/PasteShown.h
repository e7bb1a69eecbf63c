#pragma once

#include <string>

namespace tamsel {

// Whether a field's text before the cursor, read after a paste, shows the pasted words: it changed from
// `before` and ends with the words' last characters. Only their tail is compared, since a read holds at
// most the last few hundred characters; line breaks are left out on both sides, which a single-line
// field drops.
bool pasteShown(const std::string& before, const std::string& now, const std::string& words);

} // namespace tamsel
