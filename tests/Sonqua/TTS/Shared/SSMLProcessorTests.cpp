/*
 * Checks how marked-up speech text becomes plain text plus a list of pronunciation overrides. The
 * parser finds the recognized elements with their offsets and attributes; the processor puts an
 * element's reading in its place and, for a phoneme element, also records an override with the
 * word's index. That index is counted in the input with its markup, not in the resulting text,
 * which is what several expectations here turn on. Elements that are not recognized stay in the
 * text as they were written.
 */
#include "Sonqua/TTS/Shared/SSMLProcessor.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/TTS/Shared/SSMLTagParser.h"

namespace sonqua {
namespace {

using Tokens = std::vector<std::string>;

// The word index an element after `prefix` gets.
std::int64_t wordIndexAfter(const std::string& prefix) {
    const SSMLProcessingResult result = SSMLProcessor::process(prefix + "<phoneme ph='p'>w</phoneme>");
    // ASSERT needs a function returning void, so a wrong count is recorded without stopping, and
    // -1, which no case expects, is returned when there is no override to read.
    EXPECT_EQ(result.phoneticOverrides.size(), 1u) << prefix;
    return result.phoneticOverrides.empty() ? -1 : result.phoneticOverrides[0].wordIndex;
}

TEST(SSMLProcessorTests, APhonemeElementBecomesItsWordAndAnOverride) {
    const std::string ph = "t \u0259 m e\u026A t o\u028A";
    const SSMLProcessingResult result =
        SSMLProcessor::process("I say <phoneme alphabet=\"ipa\" ph=\"" + ph + "\">tomato</phoneme>");
    EXPECT_EQ(result.text, "I say tomato");
    ASSERT_EQ(result.phoneticOverrides.size(), 1u);
    const TtsPhoneticOverride& override = result.phoneticOverrides[0];
    // "I" is word 0 and "say" word 1, so the element's word is 2.
    EXPECT_EQ(override.wordIndex, 2);
    EXPECT_EQ(override.tokens, (Tokens{"t", "\u0259", "m", "e\u026A", "t", "o\u028A"}));
    // The same value by code point: the spaces are kept, and a diphthong that is one entry in
    // tokens becomes two here.
    EXPECT_EQ(override.scalarTokens,
              (Tokens{"t", " ", "\u0259", " ", "m", " ", "e", "\u026A", " ", "t", " ", "o", "\u028A"}));
    EXPECT_EQ(override.raw, ph);
    EXPECT_EQ(override.word, "tomato");
}

TEST(SSMLProcessorTests, PhonemeValuesSplitOnlyAtSpaces) {
    const SSMLProcessingResult whole =
        SSMLProcessor::process("<phoneme ph='h\u0259lo\u028A'> hello </phoneme>");
    // The text keeps the blanks around the element's content, but the override's word is trimmed.
    EXPECT_EQ(whole.text, " hello ");
    ASSERT_EQ(whole.phoneticOverrides.size(), 1u);
    EXPECT_EQ(whole.phoneticOverrides[0].tokens, Tokens{"h\u0259lo\u028A"});
    EXPECT_EQ(whole.phoneticOverrides[0].word, "hello");

    // Leading, trailing and doubled spaces give no empty tokens, and the tab stays inside its
    // token because it is no separator.
    const SSMLProcessingResult tabbed = SSMLProcessor::process("<phoneme ph=' a\tb  c '>x</phoneme>");
    ASSERT_EQ(tabbed.phoneticOverrides.size(), 1u);
    EXPECT_EQ(tabbed.phoneticOverrides[0].tokens, (Tokens{"a\tb", "c"}));

    // An empty value still gives an override. Its token list holds one empty string rather than
    // nothing, while the list by code point is empty.
    const SSMLProcessingResult empty = SSMLProcessor::process("<phoneme ph=\"\">x</phoneme>");
    ASSERT_EQ(empty.phoneticOverrides.size(), 1u);
    EXPECT_EQ(empty.phoneticOverrides[0].tokens, Tokens{""});
    EXPECT_TRUE(empty.phoneticOverrides[0].scalarTokens.empty());
}

TEST(SSMLProcessorTests, SubAndSayAsElementsAreReplacedWhateverTheirCase) {
    // An element is left as written when the attribute it depends on is absent or unquoted, or
    // when its closing tag has another name. A say-as of an unlisted kind is still recognized: its
    // tags go and its content stays, blanks included. None of these rows may produce an override.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"<SUB ALIAS='x'>y</SUB>", "x"},
        {"the <sub alias=\"World Wide Web\">WWW</sub>", "the World Wide Web"},
        {"<sub>WWW</sub>", "<sub>WWW</sub>"},
        {"<sub alias=WWW>WWW</sub>", "<sub alias=WWW>WWW</sub>"},
        {"<sub alias='a'>b</phoneme>", "<sub alias='a'>b</phoneme>"},
        {"<say-as interpret-as=\"characters\">ABC</say-as>", "A B C"},
        {"<say-as interpret-as='date' format='ymd'>2024-03-05</say-as>", "twenty twenty-four March fifth"},
        {"<say-as interpret-as='weekday'> 5 </say-as>", " 5 "},
        {"<say-as format='ymd'>2024</say-as>", "<say-as format='ymd'>2024</say-as>"},
        {"<speak>a <break time='1s'/> b</speak>", "<speak>a <break time='1s'/> b</speak>"},
        {"1 < 2", "1 < 2"},
        {"<sub alias='x\">y</sub>", "x"}, // either quote closes a value
    };
    for (const auto& [input, expected] : cases) {
        const SSMLProcessingResult result = SSMLProcessor::process(input);
        EXPECT_EQ(result.text, expected) << input;
        EXPECT_TRUE(result.phoneticOverrides.empty()) << input;
    }
}

TEST(SSMLProcessorTests, AnEarlierElementsMarkupCountsTowardsALaterOnesWordIndex) {
    const SSMLProcessingResult result =
        SSMLProcessor::process("<phoneme ph=\"a\">x</phoneme> <phoneme ph=\"b\">y</phoneme>");
    EXPECT_EQ(result.text, "x y");
    ASSERT_EQ(result.phoneticOverrides.size(), 2u);
    EXPECT_EQ(result.phoneticOverrides[0].wordIndex, 0);
    EXPECT_EQ(result.phoneticOverrides[0].raw, "a");
    // The words before the second element are "phoneme", "ph", "a", "x" and "phoneme", hence 5,
    // although its word is the second one in the resulting text.
    EXPECT_EQ(result.phoneticOverrides[1].wordIndex, 5);
    EXPECT_EQ(result.phoneticOverrides[1].raw, "b");
}

TEST(SSMLProcessorTests, APhonemeInsideASubIsReplacedAndTheSubStays) {
    const SSMLProcessingResult result =
        SSMLProcessor::process("<sub alias='z'>a <phoneme ph='p'>b</phoneme></sub>");
    EXPECT_EQ(result.text, "<sub alias='z'>a b</sub>");
    ASSERT_EQ(result.phoneticOverrides.size(), 1u);
    // "sub", "alias", "z", "a": the markup before the element counts.
    EXPECT_EQ(result.phoneticOverrides[0].wordIndex, 4);
}

TEST(SSMLProcessorTests, WordsAreLettersNumbersApostrophesAndEmoji) {
    // A word that touches the element is not counted, so "glued" gives 0. The straight apostrophe
    // belongs to a word but the curly one splits it: "rock'n'roll" is one word, and with U+2019 it
    // is three. A hyphen splits too. Adjacent emoji form one word, as do "#" and "*" together, and
    // a combining mark does not end a word.
    const std::vector<std::pair<std::string, std::int64_t>> cases{
        {"", 0},
        {"I say ", 2},
        {"glued", 0},
        {"rock 'n' roll ", 3},
        {"rock'n'roll ", 1},
        {"rock\u2019n\u2019roll ", 3},
        {"#* ", 1},
        {"well-known ", 2},
        {"\U0001F600\U0001F600 ", 1},
        {"caf\u00E9 3\u00BD ", 2},
        {"e\u0301e ", 1},
    };
    for (const auto& [prefix, index] : cases) {
        EXPECT_EQ(wordIndexAfter(prefix), index) << "«" << prefix << "»";
    }
}

TEST(SSMLProcessorTests, OverridesComeOutInWordOrder) {
    const SSMLProcessingResult result =
        SSMLProcessor::process("one <phoneme ph='a'>two</phoneme> three <phoneme ph='b'>four</phoneme> "
                               "<phoneme ph='c'>five</phoneme>");
    EXPECT_EQ(result.text, "one two three four five");
    ASSERT_EQ(result.phoneticOverrides.size(), 3u);
    EXPECT_EQ(result.phoneticOverrides[0].raw, "a");
    EXPECT_EQ(result.phoneticOverrides[1].raw, "b");
    EXPECT_EQ(result.phoneticOverrides[2].raw, "c");
    // Counting the markup as above, the three indexes are 1, 7 and 12; the order is what matters
    // here.
    EXPECT_LT(result.phoneticOverrides[0].wordIndex, result.phoneticOverrides[1].wordIndex);
    EXPECT_LT(result.phoneticOverrides[1].wordIndex, result.phoneticOverrides[2].wordIndex);
}

TEST(SSMLTagParserTests, ElementsComeFromLastToFirstWithTheirAttributes) {
    const std::string text =
        "<say-as interpret-as='date'>1/2</say-as> <phoneme alphabet='x-sampa' ph='a'>b</phoneme>"
        " <sub alias='c'>d</sub>";
    // Back to front means that replacing an element never shifts the offsets of those still to be
    // handled.
    const std::vector<SSMLParsedTag> tags = SSMLTagParser::parse(text);
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[0].type, SSMLParsedTag::TagType(SSMLParsedTag::Sub{"c", "d"}));
    EXPECT_EQ(tags[1].type, SSMLParsedTag::TagType(SSMLParsedTag::Phoneme{"x-sampa", "a", "b"}));
    // The third part is the format, which is nullopt rather than an empty string when the
    // attribute is absent.
    EXPECT_EQ(tags[2].type, SSMLParsedTag::TagType(SSMLParsedTag::SayAs{"date", std::nullopt, "1/2"}));
    // begin and end are offsets into the parsed string, end being one past the closing ">".
    EXPECT_EQ(text.substr(tags[0].begin, tags[0].end - tags[0].begin), "<sub alias='c'>d</sub>");
    EXPECT_EQ(tags[2].begin, 0u);

    // "ph" inside "alphabet" is no ph attribute; without a ph of its own the element is not recognized.
    EXPECT_TRUE(SSMLTagParser::parse("<phoneme alphabet='ipa'>b</phoneme>").empty());
    // A phoneme element that names no alphabet is taken as "ipa".
    const std::vector<SSMLParsedTag> defaulted = SSMLTagParser::parse("<phoneme ph='a'>b</phoneme>");
    ASSERT_EQ(defaulted.size(), 1u);
    EXPECT_EQ(defaulted[0].type, SSMLParsedTag::TagType(SSMLParsedTag::Phoneme{"ipa", "a", "b"}));
    // An element ending inside a character (its ">" carries a combining mark) is no element.
    EXPECT_TRUE(SSMLTagParser::parse("<sub alias='a'>b</sub>\u0301").empty());
}

} // namespace
} // namespace sonqua
