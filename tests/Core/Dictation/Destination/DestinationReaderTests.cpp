/*
 * Checks what the reader reports about the frontmost application's focus, text and page host. The
 * capture tests share one path: make an application frontmost, attach an element or window to it,
 * call capture() with the fakes and compare the resulting Destination. Where text cannot be read,
 * the expected result has no text before the cursor and retains the final period. retainPeriod and
 * joinNearest work on plain values, so their tables need no fakes.
 */
#include "Core/Dictation/Destination/DestinationReader.h"

#include <gtest/gtest.h>

#include "tests/Core/Dictation/Destination/DestinationReaderTestServices.h"

namespace tamsel {
namespace {

using platform::AccessibilityError;
using platform::AccessibleRole;
using Focus = Destination::Focus;

// Process ids are new in every test: the reader remembers per process that it asked for accessibility.
std::int64_t nextReaderPid() {
    // Static, so the count runs on across tests in the same process, starting with 41001. A reused
    // id would make the reader skip its accessibility request, which later tests count.
    static std::int64_t pid = 41000;
    return ++pid;
}

TEST(DestinationReaderTests, WithoutTrustOrFrontmostApplicationTheDestinationIsTheDefault) {
    testing::ReaderFakes fakes;
    EXPECT_EQ(DestinationReader::capture(fakes.services()), Destination());
    // The readable field is in place before trust is withdrawn, so the second default result can
    // come only from the missing trust.
    auto application = fakes.frontmost("com.apple.TextEdit", nextReaderPid());
    testing::focusedField(*application, "Hello", 5);
    fakes.trust->setTrusted(false);
    EXPECT_EQ(DestinationReader::capture(fakes.services()), Destination());
    EXPECT_EQ(DestinationReader::windowText(std::nullopt, fakes.services()), std::nullopt);
}

TEST(DestinationReaderTests, ReadsTheCursorAndTheTextAroundIt) {
    struct FieldCase {
        std::string text;
        std::int64_t caret;
        std::int64_t selected;
        std::optional<std::string> before;
        bool hasSelection;
        bool retainFinalPeriod;
    };
    // Caret and selection count UTF-16 units: the emoji takes two, so caret 4 in the seventh row
    // is the end of the text. A comma on the cursor's line retains the final period, while "Done."
    // on a neighbouring line does not. Both rows with a selection retain it although their text
    // has no punctuation. The selection starts at the caret, so {6, 5} selects "world" and leaves
    // "Hello " before it.
    const std::vector<FieldCase> cases{
        // An empty chat box: nothing around the cursor, no punctuation on the line.
        {"", 0, 0, "", false, false},
        {"Hello, world", 12, 0, "Hello, world", false, true},
        {"Hello world", 11, 0, "Hello world", false, false},
        {"Hello world", 6, 0, "Hello ", false, false},
        {"Done.\nnext line", 15, 0, "Done.\nnext line", false, false},
        {"next line\nDone.", 9, 0, "next line", false, false},
        {"a\U0001F600b", 4, 0, "a\U0001F600b", false, false},
        {"Hello world", 0, 5, "", true, true},
        {"Hello world", 6, 5, "Hello ", true, true},
    };
    for (const FieldCase& item : cases) {
        testing::ReaderFakes fakes;
        auto application = fakes.frontmost("com.tinyspeck.slackmacgap", nextReaderPid());
        auto field = testing::focusedField(*application, item.text, item.caret, item.selected);
        const Destination destination = DestinationReader::capture(fakes.services());
        EXPECT_EQ(destination.bundleID, "com.tinyspeck.slackmacgap");
        EXPECT_EQ(destination.focus, Focus::textField) << item.text;
        EXPECT_EQ(destination.textBeforeCursor, item.before) << item.text;
        EXPECT_EQ(destination.hasSelection, item.hasSelection) << item.text;
        EXPECT_EQ(destination.retainFinalPeriod, item.retainFinalPeriod) << item.text << " at " << item.caret;
        EXPECT_EQ(destination.domain, std::nullopt);
        // The application and its focused element must each get the timeout; setting it on the
        // application alone would fail the next check.
        EXPECT_EQ(application->messagingTimeout, std::chrono::milliseconds(50));
        EXPECT_EQ(field->messagingTimeout, std::chrono::milliseconds(50));
    }
}

TEST(DestinationReaderTests, ReadsAtMostTwoHundredCharactersBeforeTheCursorAndWholeValuesOnlyOfShortFields) {
    testing::ReaderFakes fakes;
    auto application = fakes.frontmost("com.apple.TextEdit", nextReaderPid());
    // The last 200 characters are all 'b', so reading even one character too many would bring in
    // an 'a'.
    const std::string longText = std::string(300, 'a') + std::string(200, 'b');
    auto field = testing::focusedField(*application, longText, 500);
    EXPECT_EQ(DestinationReader::capture(fakes.services()).textBeforeCursor, std::string(200, 'b'));

    // Without range queries a short field is read whole, a long one not at all.
    field->answersRangeQueries = false;
    EXPECT_EQ(DestinationReader::capture(fakes.services()).textBeforeCursor, std::string(200, 'b'));
    // focusedField() replaces the application's focus, so this long field is the one read next.
    // Its selection can still be read, which is enough for textField, but its text stays unknown
    // and the period is therefore retained.
    testing::focusedField(*application, std::string(10000, 'x'), 10000)->answersRangeQueries = false;
    const Destination longField = DestinationReader::capture(fakes.services());
    EXPECT_EQ(longField.textBeforeCursor, std::nullopt);
    EXPECT_EQ(longField.focus, Focus::textField);
    EXPECT_TRUE(longField.retainFinalPeriod);
}

TEST(DestinationReaderTests, TellsWhatHasFocusWhenNoSelectionCanBeRead) {
    struct FocusCase {
        bool hasFocusedElement;
        AccessibilityError focusError;
        AccessibilityError selectionError;
        std::optional<bool> settable;
        Focus expected;
    };
    // For the focused element, noValue is an answer, namely that nothing has focus, whereas
    // failure leaves the question open. Once there is an element, an unsupported selection rules
    // out a text field, and a failed read gives unknown. If the selection merely has no value,
    // `settable` decides: false means no text field, true gives unknown, since a field may be
    // there but its cursor was not found.
    const std::vector<FocusCase> cases{
        {false, AccessibilityError::noValue, AccessibilityError::none, std::nullopt, Focus::noTextField},
        {false, AccessibilityError::failure, AccessibilityError::none, std::nullopt, Focus::unknown},
        {true, AccessibilityError::none, AccessibilityError::attributeUnsupported, std::nullopt,
         Focus::noTextField},
        {true, AccessibilityError::none, AccessibilityError::noValue, false, Focus::noTextField},
        {true, AccessibilityError::none, AccessibilityError::noValue, true, Focus::unknown},
        {true, AccessibilityError::none, AccessibilityError::failure, std::nullopt, Focus::unknown},
    };
    for (const FocusCase& item : cases) {
        testing::ReaderFakes fakes;
        auto application = fakes.frontmost("com.apple.Finder", nextReaderPid());
        application->focusError = item.focusError;
        if (item.hasFocusedElement) {
            auto element = platform::FakeAccessibleElement::make(AccessibleRole::other);
            element->selectionError = item.selectionError;
            element->settable = item.settable;
            application->focus = element;
        }
        const Destination destination = DestinationReader::capture(fakes.services());
        EXPECT_EQ(destination.focus, item.expected) << focusName(item.expected);
        EXPECT_EQ(destination.textBeforeCursor, std::nullopt);
        EXPECT_TRUE(destination.retainFinalPeriod);
    }
}

TEST(DestinationReaderTests, SwitchesManualAccessibilityOnOncePerProcess) {
    testing::ReaderFakes fakes;
    const std::int64_t pid = nextReaderPid();
    auto application = fakes.frontmost("com.google.Chrome", pid);
    auto field = platform::FakeAccessibleElement::make(AccessibleRole::textField);
    field->text = "Hi";
    field->selection = platform::AccessibleTextRange{2, 0};
    // This focus appears only once manual accessibility has been requested. The first capture must
    // therefore make the request and look for the focus again within the same call to find "Hi".
    application->focusOnceManual = field;
    const Destination first = DestinationReader::capture(fakes.services());
    EXPECT_EQ(application->manualAccessibilityRequests, 1);
    EXPECT_EQ(first.focus, Focus::textField);
    EXPECT_EQ(first.textBeforeCursor, "Hi");

    // frontmost() builds a new application element, but the process id is the same. The reader's
    // memory goes by process id, so it makes no second request and the field stays hidden.
    auto again = fakes.frontmost("com.google.Chrome", pid);
    again->focusOnceManual = field;
    // Still no focused element: a browser's page may simply not be on the bus.
    EXPECT_EQ(DestinationReader::capture(fakes.services()).focus, Focus::unknown);
    EXPECT_EQ(again->manualAccessibilityRequests, 0);
}

// A browser that shows no focused element even once asked for its accessibility has kept its page to
// itself: whether a field has focus is not known, so the paste goes ahead. A button it shows with focus is
// no text field, and other applications without a focused element have none.
TEST(DestinationReaderTests, ABrowserWithoutAFocusedElementIsUnknownAndOtherApplicationsHaveNoField) {
    struct BrowserCase {
        std::string bundleID;
        bool focusedButton;
        Focus expected;
    };
    const std::vector<BrowserCase> cases{
        {"chromium", false, Focus::unknown},
        {"Chromium", false, Focus::unknown},
        {"org.chromium.Chromium", false, Focus::unknown},
        {"firefox-esr", false, Focus::unknown},
        {"google-chrome", false, Focus::unknown},
        {"chromium", true, Focus::noTextField},
        {"mousepad", false, Focus::noTextField},
        {"com.apple.Finder", false, Focus::noTextField},
    };
    for (const BrowserCase& item : cases) {
        testing::ReaderFakes fakes;
        auto application = fakes.frontmost(item.bundleID, nextReaderPid());
        // In the earlier focus table this error meant noTextField for Finder. The same error must
        // give unknown for a browser, so the application id alone makes the difference between the
        // rows without a button.
        application->focusError = AccessibilityError::noValue;
        if (item.focusedButton) {
            auto button = platform::FakeAccessibleElement::make(AccessibleRole::other);
            button->selectionError = AccessibilityError::attributeUnsupported;
            application->focus = button;
        }
        const Destination destination = DestinationReader::capture(fakes.services());
        EXPECT_EQ(destination.focus, item.expected) << item.bundleID << (item.focusedButton ? " button" : "");
        // The request depends on the missing focus and not on the application being a browser:
        // mousepad and Finder get one too. A focused button already answers the question, so no
        // request is made.
        EXPECT_EQ(application->manualAccessibilityRequests, item.focusedButton ? 0 : 1) << item.bundleID;
        EXPECT_EQ(destination.textBeforeCursor, std::nullopt);
    }
}

TEST(DestinationReaderTests, ReadsThePageHostOnlyInBrowsers) {
    for (const std::string bundleID : {"com.google.Chrome", "firefox", "com.apple.TextEdit"}) {
        testing::ReaderFakes fakes;
        auto application = fakes.frontmost(bundleID, nextReaderPid());
        testing::focusedField(*application, "", 0);
        auto window = platform::FakeAccessibleElement::make(AccessibleRole::window);
        window->documentURL = "https://www.example.com/inbox?x=1";
        application->window = window;
        const Destination destination = DestinationReader::capture(fakes.services());
        EXPECT_EQ(destination.domain, bundleID == "com.apple.TextEdit"
                                          ? std::nullopt
                                          : std::optional<std::string>("www.example.com"))
            << bundleID;
    }
}

TEST(DestinationReaderTests, RetainPeriodLooksAtTheLineAroundTheCursor) {
    // `reachesEnd` tells whether `after` runs to the end of the field. Comparing `caret` with the
    // length of `before` shows whether that text goes back to the start.
    struct PeriodHintCase {
        std::optional<std::string> before;
        std::optional<std::string> after;
        std::int64_t caret;
        bool reachesEnd;
        bool expected;
    };
    // A missing side is unknown and retains the period, while an empty string is a side known to
    // hold nothing. "Hello world" has 11 units, so at caret 11 it starts the field, but at caret
    // 40 it is only the tail of something longer. A line break in it settles where the line
    // starts, and U+2028 counts as one. In the row with " there\nDone." the full stop lies past
    // the break and is ignored, whereas the "!" in the last row is on the cursor's line.
    const std::vector<PeriodHintCase> cases{
        {std::nullopt, "", 0, true, true},
        {"", std::nullopt, 0, true, true},
        {"", "", 0, true, false},
        {"Hello world", "", 11, true, false},
        {"Hello, world", "", 12, true, true},
        // Not the start of the field and no line break before: the line start is unknown.
        {"Hello world", "", 40, true, true},
        {"Done.\nHello", "", 40, true, false},
        {"Done.\u2028Hello", "", 40, true, false},
        // The line end is unknown unless the text after reaches the end or breaks the line.
        {"Hello", " there", 5, false, true},
        {"Hello", " there\nDone.", 5, false, false},
        {"Hello", " there!", 5, true, true},
    };
    for (const PeriodHintCase& item : cases) {
        EXPECT_EQ(DestinationReader::retainPeriod(item.before, item.after, item.caret, item.reachesEnd),
                  item.expected)
            << item.before.value_or("(none)") << "|" << item.after.value_or("(none)");
    }
}

TEST(DestinationReaderTests, JoinNearestKeepsWholeCharactersWithinTheBudget) {
    // Pieces come nearest first and are joined in the opposite order, so the nearest ends up last.
    // `limit` counts UTF-16 units and includes the line breaks between pieces.
    struct JoinCase {
        std::vector<std::string> pieces;
        std::size_t limit;
        std::optional<std::string> expected;
    };
    // With limit 8, "near" takes 4 and the line break 1, leaving 3 for the end of "farther", which
    // is "her". An empty piece ends the join, so "far" behind it is not reached. The emoji needs
    // two units: after "near" and a break, limit 6 leaves only one, so the break is dropped as
    // well, while limit 7 fits it. An "e" with a combining accent is one character of two units
    // and is not split at limit 1. When nothing fits, the result is nullopt and not an empty
    // string.
    const std::vector<JoinCase> cases{
        {{"near", "far"}, 100, "far\nnear"},
        {{"near", "farther"}, 8, "her\nnear"},
        {{"abcdef", "g"}, 3, "def"},
        {{"near", "", "far"}, 100, "near"},
        {{"x\U0001F600y"}, 3, "\U0001F600y"},
        {{"x\U0001F600y"}, 2, "y"},
        {{"\U0001F600"}, 1, std::nullopt},
        {{"near", "\U0001F600"}, 6, "near"},
        {{"near", "\U0001F600"}, 7, "\U0001F600\nnear"},
        {{"e\u0301"}, 1, std::nullopt},
        {{}, 10, std::nullopt},
        {{"near"}, 0, std::nullopt},
    };
    for (const JoinCase& item : cases) {
        EXPECT_EQ(DestinationReader::joinNearest(item.pieces, item.limit), item.expected) << item.limit;
    }
}

} // namespace
} // namespace tamsel
