#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tamsel {

// Retrieval for questions about the user's meetings. These two functions are shared
// with the store's full-text search and the command-line tool.
struct Ask {
    Ask() = delete;

    // Up to six distinct lower-case words of `text` in order of first appearance: the
    // text is cut at every character that is neither a letter nor a number, and words
    // shorter than two characters and stopwords are dropped.
    static std::vector<std::string> keywords(std::string_view text);

    // Each keyword as a prefix term, joined with " OR "; the empty text for no keywords.
    // Keywords hold only lower-case letters and numbers, so nothing needs quoting and
    // none reads as an operator of the index.
    static std::string ftsQuery(const std::vector<std::string>& keywords);
};

} // namespace tamsel
