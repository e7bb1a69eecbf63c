/*
 * Tests the written-to-spoken path at three levels: a single span with its priority, a whole
 * sentence searched for spans, and the exported C functions on top. The expected strings also fix
 * what must stay untouched, such as punctuation, unknown words and the case of ordinary text.
 * Several inputs appear at more than one level because their reading depends on the level.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/textnorm/TakeResult.h"
#include "textnorm/include/textnorm.h"
#include "textnorm/src/tn/WrittenToSpoken.h"

namespace textnorm::tn {
namespace {

// Text without a reading comes back trimmed, so blank input gives an empty string. "Chapter IV"
// shows that a reading may keep part of its input.
TEST(WrittenToSpoken, SingleSpanCascade) {
    EXPECT_EQ(tn_normalize("  $5 "), "five dollars");
    EXPECT_EQ(tn_normalize("2024"), "twenty twenty four");
    EXPECT_EQ(tn_normalize("5"), "five");
    EXPECT_EQ(tn_normalize("Chapter IV"), "Chapter four");
    EXPECT_EQ(tn_normalize("1/2"), "one half");
    // Addresses, serial codes and symbol words are read only inside sentences.
    EXPECT_EQ(tn_normalize(" 123 Main St "), "123 Main St");
    // tn_parse_span does read these two, as "A three eight zero" and "AT and T"; tn_normalize must
    // still return them as written.
    EXPECT_EQ(tn_normalize("A380"), "A380");
    EXPECT_EQ(tn_normalize("AT&T"), "AT&T");
    EXPECT_EQ(tn_normalize(" \t "), "");
}

// Priorities are compared exactly, so moving a class up or down fails here even when its text
// stays the same. Neighbours can be one step apart: "5-10" has 79 and the phone number 78.
TEST(WrittenToSpoken, SpanReadingsCarryTheirClassPriority) {
    // ASSERT_TRUE leaves only this lambda, which keeps an empty optional from being dereferenced
    // while the remaining spans are still checked.
    const auto expectReading = [](std::string_view span, std::string_view text, int priority) {
        const auto reading = tn_parse_span(span);
        ASSERT_TRUE(reading.has_value()) << span;
        EXPECT_EQ(reading->text, text);
        EXPECT_EQ(reading->priority, priority) << span;
    };
    expectReading("Dr.", "doctor", 100);
    expectReading("2+2=4", "two plus two equals four", 96);
    expectReading("Part I", "Part one", 94);
    expectReading("$5", "five dollars", 95);
    expectReading("5 km", "five kilometers", 90);
    // The address is read at this level, with "St" as "Street", although tn_normalize returns the
    // same text unchanged.
    expectReading("123 Main St", "one twenty three Main Street", 89);
    expectReading("1999", "nineteen ninety nine", 88);
    expectReading("3pm", "three PM", 85);
    expectReading("1/2", "one half", 81);
    expectReading("example.com", "example dot com", 82);
    expectReading("5-10", "five - ten", 79);
    expectReading("(555) 123-4567", "five five five, one two three, four five six seven", 78);
    expectReading("21st", "twenty first", 75);
    expectReading("3.14", "three point one four", 73);
    expectReading("42", "forty two", 70);
    expectReading("A380", "A three eight zero", 65);
    expectReading("AT&T", "AT and T", 60);
    // Empty text and a plain word have no reading at all, rather than an empty one or a copy of
    // the input.
    EXPECT_FALSE(tn_parse_span("").has_value());
    EXPECT_FALSE(tn_parse_span("hello").has_value());
}

// A comma inside a number or date is part of the span: "1,234" is one number and "5,6" reads as
// fifty six. A comma at the end is refused, so the shorter span "5" is read and the comma is kept
// after it.
TEST(WrittenToSpoken, ACommaClosingASpanStaysPunctuation) {
    EXPECT_FALSE(tn_parse_span("5,").has_value());
    EXPECT_EQ(
        tn_normalize_sentence_with_max_span("I paid $25.50, then 1,234, then 5,6.", 16),
        "I paid twenty five dollars fifty cents, then one thousand two hundred and thirty four, then fifty "
        "six.");
    // The first comma belongs to the date and disappears in its reading; the one after 2024 closes
    // the span and survives.
    EXPECT_EQ(tn_normalize_sentence_with_max_span("On January 5, 2024, we met.", 16),
              "On january fifth, twenty twenty four, we met.");
}

TEST(WrittenToSpoken, SentenceSearch) {
    EXPECT_EQ(tn_normalize_sentence_with_max_span("", 16), "");
    EXPECT_EQ(tn_normalize_sentence_with_max_span(" \n\t ", 16), "");
    // Runs of spaces and tabs become one space and the ends are trimmed, while the full stop stays
    // attached to "today".
    EXPECT_EQ(tn_normalize_sentence_with_max_span("  Dr. Smith\t paid  $5 today. ", 16),
              "doctor Smith paid five dollars today.");
    // Two backquotes become a double quote, but the two closing apostrophes stay as they are.
    EXPECT_EQ(tn_normalize_sentence_with_max_span("``Hello'' she said", 16), "\"Hello'' she said");
    // Both tokens fit in one span here, so the time reading applies and "pm" becomes "PM".
    EXPECT_EQ(tn_normalize_sentence_with_max_span("at 3 pm", 16), "at three PM");
    // With a span of one, "3 pm" is never seen whole.
    EXPECT_EQ(tn_normalize_sentence_with_max_span("at 3 pm", 1), "at three pm");
}

using textnorm::testing::take;

// One table row: the input sentence and the exact text expected for it.
struct SentenceCase {
    const char* written;
    const char* spoken;
};

// Each sentence mixes readings that must not disturb one another. The same shape can read
// differently by context: "IV" after "Chapter" is "four" but "XIV" after "Louis" is "fourteenth",
// and "5-10%" uses "to" where the bare span "5-10" keeps its hyphen.
TEST(WrittenToSpokenCInterface, Sentences) {
    const SentenceCase cases[] = {
        {"The meeting is on January 5, 2024 at 3:30 pm.",
         "The meeting is on january fifth, twenty twenty four at three thirty PM."},
        {"Born 13/05/1990, retired in the 1980s.",
         "Born the thirteenth of may nineteen ninety, retired in the nineteen eighties."},
        {"Call me at (555) 123-4567 today.",
         "Call me at five five five, one two three, four five six seven today."},
        {"Dial +44 20 7946 0958 or 1-800-FLOWERS.", "Dial plus four four, two zero, seven nine four six, "
                                                    "zero nine five eight or one, eight hundred, FLOWERS."},
        {"It costs $25.50, or \u20AC3.5 per day.",
         "It costs twenty five dollars fifty cents, or three euros fifty cents per day."},
        {"They raised $2.5B at $15/hr.",
         "They raised two point five billion dollars at fifteen dollars per hour."},
        {"Send it to 123 N Main St, Springfield, IL 62704.",
         "Send it to one twenty three North Main Street, Springfield, Illinois six two seven zero four."},
        {"The A380 and the B-52 flew.", "The A three eight zero and the B-fifty two flew."},
        {"The box weighs 2.5 kg and is 10x20 m2.",
         "The box weighs two point five kilograms and is ten by twenty square meters."},
        {"It was 72\u00B0F, about 5-10% warmer.",
         "It was seventy two degrees Fahrenheit, about five to ten percent warmer."},
        {"Visit https://www.example.com/index.html today.",
         "Visit HTTPS colon slash slash WWW dot example dot com slash index dot HTML today."},
        {"Write to john.smith@example.com or see example.org.",
         "Write to john dot smith at example dot com or see example dot org."},
        {"Chapter IV ends with Louis XIV.", "Chapter four ends with Louis fourteenth."},
    };
    // EXPECT_EQ does not stop the loop, so one wrong sentence does not hide the results of those
    // after it.
    for (const SentenceCase& sentence : cases) {
        EXPECT_EQ(take(nemo_tn_normalize_sentence(sentence.written)), sentence.spoken);
    }
}

// Text that is blank or has no reading still yields a string, empty or trimmed, and not NULL.
TEST(WrittenToSpokenCInterface, SingleSpans) {
    EXPECT_EQ(take(nemo_tn_normalize("  1,234 ")), "one thousand two hundred and thirty four");
    EXPECT_EQ(take(nemo_tn_normalize("hello world")), "hello world");
    EXPECT_EQ(take(nemo_tn_normalize_sentence("   ")), "");
}

} // namespace
} // namespace textnorm::tn
