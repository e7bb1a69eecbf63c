#pragma once

#include <string>
#include <string_view>

namespace textnorm {

// What the sentence pipelines give when no class rewrites anything, close enough until they
// exist: the words joined by single spaces, the empty string for a blank text. (The
// pipelines also separate a word glued to closing punctuation, "hello!world".)
std::string joinWords(std::string_view text);

} // namespace textnorm
