/*
 * Splits a text into tokens and gives each a lexical class and a name type. Both are worked out in
 * the constructor, so tag only looks up the token that covers a byte offset. tokenize cuts the
 * text and marks each word provisionally as a noun; classify then settles the words from left to
 * right by number shape, lexicon, name list and finally ending. Tokens cover the text without
 * gaps, and their offsets count bytes of text_.
 */
#include "Platform/Text/Tagger.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/TaggerLexicon.h"

namespace platform {
namespace {

using Tag = TaggerTag;

// The scalar at `offset` and its length in bytes; an ill-formed byte counts as one U+FFFD.
std::pair<char32_t, std::size_t> scalarAt(std::string_view text, std::size_t offset) {
    const auto lead = static_cast<unsigned char>(text[offset]);
    // The lead byte tells the length: 0xC3 announces 2 bytes and 0xE2 announces 3. A stray
    // continuation byte, 0x80 to 0xBF, counts as 1 and becomes U+FFFD below.
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length > 1 && offset + length <= text.size()) {
        const auto scalars = codePoints(text.substr(offset, length));
        if (scalars.size() == 1 && scalars[0] != replacementCharacter) {
            return {scalars[0], length};
        }
    }
    // A cut-off or ill-formed sequence gives up just its first byte, so a scan always moves
    // forward and tries again at the next one.
    return {length == 1 ? char32_t(lead < 0x80 ? lead : replacementCharacter) : replacementCharacter, 1};
}

constexpr std::array<std::string_view, 9> modals{"will",  "would", "shall", "should", "can",
                                                 "could", "may",   "might", "must"};

// The class of a word the lexicon lacks, from its ending.
Tag classByEnding(std::string_view word) {
    const auto endsWith = [&](std::string_view suffix) {
        // At least two bytes must stand before the suffix, so "going" counts as ending in "ing"
        // but "king" does not.
        return word.size() > suffix.size() + 1 && word.ends_with(suffix);
    };
    if (endsWith("ly")) {
        return Tag::adverb;
    }
    if (endsWith("ing") || endsWith("ed") || endsWith("ize") || endsWith("ise")) {
        return Tag::verb;
    }
    for (std::string_view suffix : {"ous", "ful", "ive", "able", "ible", "al", "ic", "less", "ish"}) {
        if (endsWith(suffix)) {
            return Tag::adjective;
        }
    }
    return Tag::noun;
}

Tag punctuationTag(char32_t scalar, bool afterSpaceOrStart) {
    switch (scalar) {
    case U'.':
    case U'?':
    case U'!':
        return Tag::sentenceTerminator;
    case U'\u201C':
    case U'\u2018':
    case U'\u00AB':
        return Tag::openQuote;
    case U'\u201D':
    case U'\u2019':
    case U'\u00BB':
        return Tag::closeQuote;
    case U'"':
    case U'\'':
        // Straight quotes have no direction, so their place decides: around a word, the one after
        // a space opens and the one right after the word closes.
        return afterSpaceOrStart ? Tag::openQuote : Tag::closeQuote;
    default:
        return Tag::otherPunctuation;
    }
}

} // namespace

Tagger::Tagger(std::string text) : text_(std::move(text)) {
    // classify looks at neighbours on both sides, so all tokens must exist before it starts.
    tokenize();
    classify();
}

// Words are runs of letters, marks and digits that may hold an apostrophe between letters ("don't")
// or a point or comma between digits ("3.14", "1,000"); whitespace runs are one token; every other
// character is a token of its own.
void Tagger::tokenize() {
    const std::string_view text = text_;
    std::size_t offset = 0;
    while (offset < text.size()) {
        const auto [scalar, length] = scalarAt(text, offset);
        Token token{offset, offset + length};
        if (isWhitespace(scalar)) {
            token.lexicalClass = Tag::whitespace;
            while (token.end < text.size() && isWhitespace(scalarAt(text, token.end).first)) {
                token.end += scalarAt(text, token.end).second;
            }
        } else if (isAlphanumeric(scalar)) {
            token.lexicalClass = Tag::noun; // a word; classify() decides
            char32_t previous = scalar;
            while (token.end < text.size()) {
                const auto [next, nextLength] = scalarAt(text, token.end);
                if (isAlphanumeric(next)) {
                    token.end += nextLength;
                    previous = next;
                    continue;
                }
                // The character before the joiner is checked here and the one behind it below. In
                // "3.14" the point has digits on both sides and stays inside the word; in "3.a" it
                // ends the word.
                const bool joins = isApostrophe(next)             ? isLetter(previous)
                                   : next == U'.' || next == U',' ? isDigit(previous)
                                                                  : false;
                const std::size_t after = token.end + nextLength;
                // The bounds test has to come before the next scalarAt, which reads the byte at
                // its offset unchecked.
                if (!joins || after >= text.size()) {
                    break;
                }
                const char32_t following = scalarAt(text, after).first;
                if (!(isApostrophe(next) ? isLetter(following) : isDigit(following))) {
                    break;
                }
                token.end = after;
            }
        } else {
            const bool afterSpace = tokens_.empty() || tokens_.back().lexicalClass == Tag::whitespace;
            token.lexicalClass = punctuationTag(scalar, afterSpace);
        }
        // Final for whitespace and punctuation; classify replaces it for words.
        token.nameType = token.lexicalClass;
        tokens_.push_back(token);
        offset = token.end;
    }
}

void Tagger::classify() {
    // Lower-case text of each word token; empty for the others.
    std::vector<std::string> lowercaseWords(tokens_.size());
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
        // At this point noun marks the words and nothing else. The texts are gathered for all
        // tokens first because the main loop overwrites that mark; from then on a non-empty text
        // is what tells a word.
        if (tokens_[i].lexicalClass == Tag::noun) {
            lowercaseWords[i] = lowercased(
                std::string_view(text_).substr(tokens_[i].begin, tokens_[i].end - tokens_[i].begin));
        }
    }
    // The word token right before or after token i, across whitespace only.
    const auto neighbour = [&](std::size_t i, int step) -> std::optional<std::size_t> {
        // The index is signed so that stepping back from token 0 gives -1 and ends the loop.
        for (auto j = static_cast<std::ptrdiff_t>(i) + step;
             j >= 0 && j < static_cast<std::ptrdiff_t>(tokens_.size()); j += step) {
            if (tokens_[j].lexicalClass == Tag::whitespace) {
                continue;
            }
            // Punctuation cuts the context: in "to, run" the word "run" has no word before it.
            if (lowercaseWords[j].empty()) {
                return std::nullopt;
            }
            return static_cast<std::size_t>(j);
        }
        return std::nullopt;
    };

    for (std::size_t i = 0; i < tokens_.size(); ++i) {
        Token& token = tokens_[i];
        const std::string& lowercase = lowercaseWords[i];
        if (lowercase.empty()) {
            continue;
        }
        const auto scalars = codePoints(std::string_view(text_).substr(token.begin, token.end - token.begin));
        token.nameType = Tag::otherWord;
        // "1,000" is a number, while "3rd" goes on to the lookups below.
        if (std::all_of(scalars.begin(), scalars.end(),
                        [](char32_t s) { return isDigit(s) || s == U'.' || s == U','; })) {
            token.lexicalClass = Tag::number;
        } else if (const auto entry = tagger_lexicon::lookup(lowercase)) {
            token.lexicalClass = entry->primary;
            const auto before = neighbour(i, -1);
            const auto after = neighbour(i, 1);
            // The word before already has its final class, as the loop runs left to right. The
            // word after is still provisional, so only its text is consulted.
            const Tag previous = before ? tokens_[*before].lexicalClass : Tag::otherWord;
            const std::string_view previousWord = before ? std::string_view(lowercaseWords[*before]) : "";
            const bool nounContext = previous == Tag::determiner || previous == Tag::adjective ||
                                     (entry->namesSymbol && after && lowercaseWords[*after] == "of");
            const bool verbContext = previous == Tag::pronoun || previousWord == "to" ||
                                     std::find(modals.begin(), modals.end(), previousWord) != modals.end();
            // The noun context is tested first and wins when both hold. A word that fits neither
            // keeps the lexicon's primary class.
            if (entry->canBeNoun && nounContext) {
                token.lexicalClass = Tag::noun;
            } else if (entry->canBeVerb && verbContext) {
                token.lexicalClass = Tag::verb;
            }
        } else if (const auto name = tagger_lexicon::nameType(lowercase)) {
            token.lexicalClass = Tag::noun;
            // The capital is looked for in the original text, since the lookup used lower case.
            // Without it the word is still a noun, but its name type stays otherWord.
            if (isUppercase(scalars.front())) {
                token.nameType = *name;
            }
        } else {
            token.lexicalClass = classByEnding(lowercase);
        }
    }
}

std::optional<Tagger::TaggedToken> Tagger::tag(std::size_t offset, Scheme scheme) const {
    if (offset >= text_.size()) {
        return std::nullopt;
    }
    // Finds the first token that begins beyond the offset; the one before it covers the offset.
    // With tokens beginning at 0, 3 and 4, offset 3 finds the one at 4 and steps back to the one
    // at 3. The first token begins at 0, so there is always one to step back to.
    const auto after =
        std::upper_bound(tokens_.begin(), tokens_.end(), offset,
                         [](std::size_t value, const Token& token) { return value < token.begin; });
    const Token& token = *std::prev(after);
    return TaggedToken{scheme == Scheme::lexicalClass ? token.lexicalClass : token.nameType, token.begin,
                       token.end};
}

} // namespace platform
