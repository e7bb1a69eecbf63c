/*
 * Checks how text is cut into tokens and how each is tagged, by lexical class or by type of name.
 * The tagger is asked with a byte offset and answers with the token around it, as a begin, an end
 * and a tag. The first two tests look up single words through tagOf, while the last walks a whole
 * text by going from each token's end to the next.
 */
#include "Platform/Text/Tagger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::Tagger;
using Tag = platform::TaggerTag;

// The tag of the first occurrence of `word` in `text`.
Tag tagOf(const std::string& text, const std::string& word,
          Tagger::Scheme scheme = Tagger::Scheme::lexicalClass) {
    const Tagger tagger(text);
    // The word is found as a plain substring, so it must not occur earlier inside another word:
    // looking for "is" in "this is" would give the tag of "this".
    const auto token = tagger.tag(text.find(word), scheme);
    // An ASSERT cannot be used in a function that returns a value, so a missing token is recorded
    // as a failure and a stand-by tag is returned.
    EXPECT_TRUE(token) << word;
    return token ? token->tag : Tag::otherWord;
}

TEST(TaggerTest, ClassesWordsByLexiconContextAndEnding) {
    struct Case {
        const char* text;
        const char* word;
        Tag tag;
    };
    // Many words appear twice because their neighbours decide the tag: "dash" is a noun after "a"
    // and a verb after "to", and "work" is a verb after "will" and a noun after "the". "period" is
    // a noun after an article but otherWord after "world".
    const Case cases[] = {
        {"the period was long", "period", Tag::noun},
        {"add a dash of salt", "dash", Tag::noun},
        {"I had to dash home", "dash", Tag::verb},
        {"a period of calm", "period", Tag::noun},
        {"hello world period", "period", Tag::otherWord},
        {"john dot smith at gmail dot com", "dot", Tag::otherWord},
        {"two plus two", "plus", Tag::conjunction},
        {"that is a plus", "plus", Tag::noun},
        {"fifty percent", "percent", Tag::otherWord},
        {"fifty percent", "fifty", Tag::number},
        {"it costs 3.50 now", "3.50", Tag::number},
        {"we will work", "work", Tag::verb},
        {"the work is done", "work", Tag::noun},
        {"she walked quickly", "quickly", Tag::adverb},
        {"she walked quickly", "walked", Tag::verb},
        {"a wonderful day", "wonderful", Tag::adjective},
        {"under the bridge", "under", Tag::preposition},
        {"this and that", "and", Tag::conjunction},
        {"hello world", "hello", Tag::interjection},
        {"periodic table", "periodic", Tag::adjective},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tagOf(c.text, c.word), c.tag) << c.text << " / " << c.word;
}

TEST(TaggerTest, NamesOnlyCapitalisedWordsOfTheNameLists) {
    struct Case {
        const char* text;
        const char* word;
        Tag nameType;
    };
    // A name needs both the capital and a place in a list: "john" fails the first and "The" the
    // second. Punctuation keeps its own tag under this scheme.
    const Case cases[] = {
        {"John called", "John", Tag::personalName},
        {"flights to Paris", "Paris", Tag::placeName},
        {"Google announced", "Google", Tag::organizationName},
        {"john called", "john", Tag::otherWord},
        {"The meeting", "The", Tag::otherWord},
        {"Hello, Sarah.", ",", Tag::otherPunctuation},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tagOf(c.text, c.word, Tagger::Scheme::nameType), c.nameType) << c.text << " / " << c.word;
    // The lexical scheme does not single out names, so the same word is a plain noun there.
    EXPECT_EQ(tagOf("John called", "John"), Tag::noun);
}

TEST(TaggerTest, TokensCoverTheTextAndEveryOffsetInsideThem) {
    const std::string text = "Say “café” now.";
    const Tagger tagger(text);
    std::vector<std::pair<Tag, std::string>> tokens;
    // The loop moves on to the end of each token, so it finishes only if no token is empty. The
    // slices compared below join up to the full text, which shows that there are no gaps or
    // overlaps.
    for (std::size_t offset = 0; offset < text.size();) {
        const auto token = tagger.tag(offset, Tagger::Scheme::lexicalClass);
        ASSERT_TRUE(token);
        EXPECT_LE(token->begin, offset);
        tokens.emplace_back(token->tag, text.substr(token->begin, token->end - token->begin));
        offset = token->end;
    }
    EXPECT_EQ(tokens, (std::vector<std::pair<Tag, std::string>>{{Tag::verb, "Say"},
                                                                {Tag::whitespace, " "},
                                                                {Tag::openQuote, "“"},
                                                                {Tag::noun, "café"},
                                                                {Tag::closeQuote, "”"},
                                                                {Tag::whitespace, " "},
                                                                {Tag::adverb, "now"},
                                                                {Tag::sentenceTerminator, "."}}));
    // é takes two bytes, so this offset falls in the middle of a character and must still lead to
    // the whole word.
    EXPECT_EQ(tagger.tag(text.find("é") + 1, Tagger::Scheme::lexicalClass)->begin, text.find("café"));
    // The end of the text belongs to no token, although it is the end of the last one.
    EXPECT_FALSE(tagger.tag(text.size(), Tagger::Scheme::lexicalClass));
}

} // namespace
