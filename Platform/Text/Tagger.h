#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Text/TaggerTag.h"

namespace platform {

// A small English part-of-speech and name tagger over one text, built on an embedded lexicon of
// function words, frequent content words, and common first names, places and organisations. It
// answers two questions about the token at a position: its lexical class (noun, verb, ...) and
// whether it names a person, a place or an organisation. Words the lexicon lacks are classed by
// their endings (nouns when nothing fits). A word that names a symbol ("period", "dash", "dot") is
// an ordinary word only where its neighbours make it one ("the period", "to dash", "a dash of");
// elsewhere it is spoken punctuation and tagged otherWord. Immutable once made: several threads may
// ask at once.
class Tagger {
public:
    enum class Scheme { lexicalClass, nameType };

    // A token and its place in the text, in bytes.
    struct TaggedToken {
        TaggerTag tag = TaggerTag::otherWord;
        std::size_t begin = 0;
        std::size_t end = 0;

        friend bool operator==(const TaggedToken&, const TaggedToken&) = default;
    };

    explicit Tagger(std::string text);

    const std::string& string() const { return text_; }

    // The token that holds byte `offset` and its tag in `scheme`; nothing at or past the end. Under
    // the name scheme every word that names nothing is otherWord; names count as nouns under the
    // lexical scheme. Only a capitalised word is a name.
    std::optional<TaggedToken> tag(std::size_t offset, Scheme scheme) const;

private:
    struct Token {
        std::size_t begin = 0;
        std::size_t end = 0;
        TaggerTag lexicalClass = TaggerTag::otherWord;
        TaggerTag nameType = TaggerTag::otherWord;
    };

    void tokenize();
    void classify();

    std::string text_;
    std::vector<Token> tokens_;
};

} // namespace platform
