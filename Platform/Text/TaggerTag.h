#pragma once

namespace platform {

// What the tagger says a token is: its lexical class, or under the name scheme the kind of name. Its own
// header, so that the tagger's word lists name the classes without the tagger that reads them.
enum class TaggerTag {
    noun,
    verb,
    adjective,
    adverb,
    pronoun,
    determiner,
    preposition,
    conjunction,
    interjection,
    number,
    otherWord,
    sentenceTerminator,
    openQuote,
    closeQuote,
    otherPunctuation,
    whitespace,
    personalName,
    placeName,
    organizationName,
};

} // namespace platform
