// Spoken-to-written normalization as callers see it, through the C interface.
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/textnorm/CaseTable.h"
#include "textnorm/include/textnorm.h"

namespace textnorm {
namespace {

using textnorm::testing::expect_cases;

// Takes over a string returned by the C interface and turns it into one that frees itself. The
// pointer must not be used after the call, nor passed in twice, because the buffer is released
// here. A null result becomes nullopt, which keeps it apart from an empty text.
std::optional<std::string> taken(char* result) {
    if (result == nullptr) {
        return std::nullopt;
    }
    // The copy has to come before the release, since the text is gone once the buffer is freed.
    std::string text(result);
    nemo_free_string(result);
    return text;
}

// A string_view need not end in a zero byte, which a C string must, so the text is copied into a
// std::string first. That temporary lives until the end of the full expression and thus outlasts
// the call.
std::optional<std::string> sentence(std::string_view text) {
    return taken(nemo_normalize_sentence(std::string(text).c_str()));
}

// Reads the whole text as one span, where sentence() searches for spans inside it.
std::optional<std::string> span(std::string_view text) {
    return taken(nemo_normalize(std::string(text).c_str()));
}

// The flags cross the C interface as 1 and 0. A maxSpan of zero asks for the default limit, as the
// loop in the Options test checks.
std::optional<std::string> with_options(std::string_view text, bool aviation, std::uint32_t maxSpan,
                                        bool keepSecond) {
    return taken(nemo_normalize_sentence_with_options(std::string(text).c_str(), aviation ? 1 : 0, maxSpan,
                                                      keepSecond ? 1 : 0));
}

// Here the right span has to be found before a class can write it. "and" shows the difficulty: it
// joins "a hundred and five dollars" into $105, but in "between five and ten dollars" it must
// separate 5 from $10. A full stop or comma after a number stays in place.
TEST(ItnSentence, ClassesInsideSentences) {
    expect_cases(sentence, {
                               {"i paid five dollars and twenty five cents for it", "i paid $5.25 for it"},
                               {"it costs twenty dollars.", "it costs $20."},
                               {"she was born in nineteen eighty four", "she was born in 1984"},
                               {"the twenty first of may nineteen ninety", "21 may 1990"},
                               {"wake me at seven a m", "wake me at 07:00 a.m."},
                               {"the meeting is at five thirty p m", "the meeting is at 05:30 p.m."},
                               {"write to john dot smith at gmail dot com", "writetojohn.smith@gmail.com"},
                               {"john at gmail dot com is my address", "john@gmail.com is my address"},
                               {"pi is three point one four", "pi is 3.14"},
                               {"the box weighs five kilograms", "the box weighs 5 kg"},
                               {"it was his twenty first birthday", "it was his 21st birthday"},
                               {"add one half cup", "add 1/2 cup"},
                               {"I have twenty one apples, OK?", "I have 21 apples, OK?"},
                               {"i have two kids and three dogs", "i have 2 kids and 3 dogs"},
                               {"between five and ten dollars", "between 5 and $10"},
                               {"it costs a hundred and five dollars", "it costs $105"},
                               // A scale word after a written numeral is part of it, not a number of its own.
                               {"11 hundred pounds", "11 hundred pounds"},
                               {"£11 hundred", "£11 hundred"},
                               {"it cost 11 hundred dollars", "it cost 11 hundred dollars"},
                               {"5 million people live there", "5 million people live there"},
                               {"eleven hundred pounds", "1100 pounds"},
                           });
}

// Passing through is not byte for byte. Runs of blanks, tabs and line breaks shrink to one space,
// the ends are trimmed, and a space is put after "!" or a dash that sticks to the next word, as in
// "1990– 2000". Apostrophes and brackets stay attached.
TEST(ItnSentence, TextThatNoClassReadsPassesThrough) {
    expect_cases(sentence, {
                               {"", ""},
                               {" \t\n ", ""},
                               {"  hello   there \n world ", "hello there world"},
                               {"hello!world", "hello! world"},
                               {"a – b", "a – b"},
                               {"1990–2000", "1990– 2000"},
                               {"don't (a)", "don't (a)"},
                           });
}

// In the second case the first four number words form one span, "1234", and the search then starts
// afresh at "five", which gives the separate "5".
TEST(ItnSentence, TheLongestAcceptedSpanIsWrittenByOneClass) {
    // The whitelist rewrites any span holding «doctor», so the money inside stays
    // words.
    EXPECT_EQ(sentence("doctor smith paid twenty dollars"), "dr. smith paid twenty dollars");
    // Five or more number words are not one cardinal in a sentence.
    EXPECT_EQ(sentence("one two three four five"), "1234 5");
}

// What the sentence makes of a number counted in it, with the words around it taken off
// again when they came back unchanged.
std::optional<std::string> counted(std::string_view number) {
    // The frame holds no number words, so it should come back as it went in. Its inner spaces
    // belong to it, which leaves the number without blanks after the cut.
    const std::string before = "we counted ";
    const std::string after = " boxes";
    std::optional<std::string> written = sentence(before + std::string(number) + after);
    // If the words around the number changed, the whole sentence is returned below, so that a
    // failing row shows what happened to them. Testing the optional first keeps an empty one from
    // being read.
    if (written && written->starts_with(before) && written->ends_with(after)) {
        // For "we counted 42 boxes" the length is 19, the frame takes 11 and 6, and the 2
        // characters left are "42".
        return written->substr(before.size(), written->size() - before.size() - after.size());
    }
    return written;
}

// Numbers of every length, spelled as recognizers write them: plain, with "and", with
// hyphens, past the span limit of sixteen words.
TEST(ItnSentence, NumbersOfEveryLengthKeepTheirValue) {
    // Groups that are not spoken count as zeros, so "five billion seven" is 5000000007. The rows
    // from five billion to one quadrillion do not fit 32 bits and would show a narrowing anywhere
    // on the way. A number split in two would also fail, because a space would appear between its
    // parts.
    expect_cases(
        counted,
        {
            {"seven", "7"},
            {"twenty-nine", "29"},
            {"forty two", "42"},
            {"six hundred forty-five", "645"},
            {"a hundred and five", "105"},
            {"six thousand seven hundred and ninety six", "6796"},
            {"twenty nine thousand one hundred ninety four", "29194"},
            {"sixty five thousand five hundred and thirty five", "65535"},
            {"twenty-nine thousand five hundred seventy-seven", "29577"},
            {"ten thousand and one", "10001"},
            {"two hundred ninety one thousand eight hundred forty five", "291845"},
            {"one million two hundred thousand", "1200000"},
            {"one million seven hundred eighty-four thousand two hundred ninety-two", "1784292"},
            {"one million and one", "1000001"},
            {"forty eight million four hundred and fourteen thousand two hundred and thirty", "48414230"},
            {"six hundred sixty-seven million two hundred seven thousand four hundred eighty-eight",
             "667207488"},
            {"five billion seven", "5000000007"},
            {"nine billion five hundred and twenty five million four hundred and thirty six thousand five "
             "hundred and forty seven",
             "9525436547"},
            {"nineteen billion nine hundred thirty million eight hundred five thousand fifty six",
             "19930805056"},
            {"nine hundred and thirty one billion five hundred and fifty million five hundred and twenty "
             "seven thousand eight hundred and ninety",
             "931550527890"},
            {"six trillion two hundred seventy-eight billion seven hundred eighty-eight million six hundred "
             "eighty-four thousand seven hundred seventy",
             "6278788684770"},
            {"eighty three trillion four hundred twenty eight billion one hundred sixty three million eight "
             "hundred eighty seven thousand three hundred twenty four",
             "83428163887324"},
            {"nine hundred and ninety-nine trillion nine hundred and ninety-nine billion nine hundred and "
             "ninety-nine million nine hundred and ninety-nine thousand nine hundred and ninety-nine",
             "999999999999999"},
            {"one quadrillion", "1000000000000000"},
            {"one quadrillion and one", "1000000000000001"},
            {"Twenty-Nine Thousand Four Hundred Twelve", "29412"},
            {"minus twenty-nine thousand one hundred", "-29100"},
        });
}

// An "and" belongs to the number only when more of the number follows. In "ninety nine and then
// some" it must be given back to the sentence, while "a thousand and one" keeps it and makes 1001.
// A comma ends a number too, so "twenty-nine, thirty-one" stays two.
TEST(ItnSentence, ANumberEndsWhereItsWordsStopSpellingIt) {
    expect_cases(sentence,
                 {
                     {"one million two hundred thousand units", "1200000 units"},
                     {"it weighs one million two hundred thousand kilograms", "it weighs 1200000 kg"},
                     {"eleven zebra eleven", "11 zebra 11"},
                     {"nine hundred and ninety nine thousand nine hundred and ninety nine and then some",
                      "999999 and then some"},
                     {"twenty-nine, thirty-one", "29, 31"},
                     {"a thousand and one nights", "1001 nights"},
                 });
    // The span limit bounds the search, not a number.
    EXPECT_EQ(with_options("twenty nine thousand one hundred ninety four", false, 1, false), "29194");
}

TEST(ItnSentence, Options) {
    // With keepSecond off the lone word is read as an ordinal. With it on, in the next check, the
    // word comes back untouched, capital included.
    EXPECT_EQ(with_options("wait a second", false, 0, false), "wait a 2nd");
    EXPECT_EQ(with_options("wait a Second", false, 0, true), "wait a Second");
    // Only a one-word span is kept from the ordinal class.
    EXPECT_EQ(with_options("the twenty second", false, 0, true), "the 22nd");
    // A limit of one word hides "five dollars" from the money class, so the number is converted
    // alone and "dollars" stays.
    EXPECT_EQ(with_options("five dollars", false, 1, false), "5 dollars");
    // The comma is attached to the word, so the two still count as one and fit the limit.
    EXPECT_EQ(with_options("five,", false, 1, false), "5,");
    // Aviation mode writes five digit words as one run, where the plain sentence gives "1234 5".
    EXPECT_EQ(with_options("flight one two three four five", true, 0, false), "flight 12345");
    // The two numbers are set side by side, 12 and 30 making "1230".
    EXPECT_EQ(with_options("climb to twelve thirty", true, 0, false), "climb to 1230");
    // Zero for the span limit with both flags off must equal the plain call, so zero means the
    // default and not a limit of no words. The streamed text names the input that failed, since
    // one check serves them all.
    for (const char* text :
         {"i paid five dollars", "one two three four five", "", "call at five thirty p m"}) {
        EXPECT_EQ(with_options(text, false, 0, false), sentence(text)) << text;
    }
}

// Unlike the class parsers, this call reports no refusal: text that no class reads, such as "hello
// there", comes back as it is. Outer blanks are dropped before reading, as the "$5" row shows.
TEST(ItnSentence, SingleSpans) {
    expect_cases(span,
                 {
                     {"five five five one two three four", "555-1234"},
                     {"plus forty four two zero seven one two three four five six seven", "+44 207-123-4567"},
                     {"ssn one two three four five six seven eight nine", "ssn is 123-45-6789"},
                     {"b two", "b2"},
                     {"five,", "5,"},
                     {"  five dollars ", "$5"},
                     {"twenty one", "21"},
                     {"second", "2nd"},
                     {"hello there", "hello there"},
                     {"", ""},
                 });
}

// The text holds 40000 number words that make no single number together. Work that grew with the
// square of the word count would be felt here, though no time is measured: a slow run is the only
// sign.
TEST(ItnSentence, LongSpansPassThroughQuickly) {
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        text += "nineteen hundred ";
    }
    // The loop leaves one blank at the end, which the call is expected to trim, so the expected
    // text drops its last character.
    EXPECT_EQ(span(text), text.substr(0, text.size() - 1));
}

// A span is converted whole or not at all. The sentence call may write "11 zebra 11", but here
// "zebra" keeps both numbers as words.
TEST(ItnSentence, ASpanKeepsWordsThatAreNoNumbers) {
    expect_cases(span, {
                           {"eleven zebra eleven", "eleven zebra eleven"},
                           {"my number is five five five one two three four",
                            "my number is five five five one two three four"},
                       });
}

// Rules live in state shared through the interface, not in an object of the test. Clearing first
// keeps earlier rules out of the counts, and the test ends with none left for those that follow.
TEST(ItnSentence, CustomRulesThroughTheInterface) {
    nemo_clear_rules();
    nemo_add_rule("Tamsel Voice", "TamselVoice");
    // The spoken form is matched without regard to case, so this replaces the rule above instead
    // of adding a second one. The count stays 1 and the later text wins.
    nemo_add_rule("TAMSEL VOICE", "Tamsel Voice");
    EXPECT_EQ(nemo_rule_count(), 1u);
    EXPECT_EQ(sentence("i use tamsel voice daily"), "i use Tamsel Voice daily");
    // The result tells whether a rule was there to remove, so the same call is false the second
    // time.
    EXPECT_TRUE(nemo_remove_rule("tamsel voice"));
    EXPECT_FALSE(nemo_remove_rule("tamsel voice"));
    // A null spoken form must be ignored without a crash, and the count stays at zero.
    nemo_add_rule(nullptr, "x");
    EXPECT_EQ(nemo_rule_count(), 0u);
}

} // namespace
} // namespace textnorm
