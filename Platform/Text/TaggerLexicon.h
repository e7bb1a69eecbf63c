#pragma once

#include <optional>
#include <string_view>

#include "Platform/Text/TaggerTag.h"

// Private to the tagger: its embedded word lists.
namespace platform::tagger_lexicon {

// A lower-case word's classes in the lexicon, the most likely first; nothing for words it lacks.
struct Entry {
    TaggerTag primary = TaggerTag::noun;
    // The class a word takes after a determiner (a noun) or after "to", a modal or a pronoun (a verb),
    // when it can be one; otherwise the primary class holds.
    bool canBeNoun = false;
    bool canBeVerb = false;
    // A word that names a symbol or punctuation ("period", "dash"): spoken as that symbol unless its
    // neighbours make it an ordinary word (after a determiner or "to", before "of"), so its class is
    // otherWord by default.
    bool namesSymbol = false;
};
std::optional<Entry> lookup(std::string_view lowercaseWord);

// personalName, placeName or organizationName for a lower-case word the name lists hold.
std::optional<TaggerTag> nameType(std::string_view lowercaseWord);

} // namespace platform::tagger_lexicon
