/*
 * Pins how DestinationRules::apply fits a dictated text to the place it is pasted into. The first
 * table varies the text before the cursor, which decides the leading space and the case of the
 * first letter. The second varies application, selection and period setting, which decide whether
 * a final period goes. Each table holds the inputs of the other steady, so a failing row points to
 * one rule.
 */
#include "Core/Dictation/Destination/DestinationRules.h"

#include <gtest/gtest.h>

namespace tamsel {
namespace {

struct RulesCase {
    std::string text;
    std::optional<std::string> before;
    std::string expected;
};

// The defaults keep the final period and report no selection, so the join table sees nothing but
// spacing and case.
Destination rulesDestination(std::optional<std::string> bundleID, std::optional<std::string> before,
                             bool hasSelection = false, bool retainFinalPeriod = true) {
    return Destination(std::move(bundleID), std::nullopt, std::move(before), hasSelection, retainFinalPeriod,
                       Destination::Focus::textField);
}

// "Thanks for" after "Hello world" gets a space and a small t, since the sentence goes on. After
// "Hello world. " it stays as it is: the space is there and a new sentence begins. "I", "NASA",
// "PDFs" and "Paris" keep their capitals mid-sentence, and an empty text gains no space.
TEST(DestinationRulesTests, JoinsTheTextToWhatStandsBeforeTheCursor) {
    const std::vector<RulesCase> cases{
        {"Thanks for", "Hello world", " thanks for"},
        {"Thanks for", "Hello world. ", "Thanks for"},
        {"Thanks for", "Dear team:", " Thanks for"},
        {"Thanks for", "list:\n", "Thanks for"},
        {"Thanks for", "ok\t", "thanks for"},
        {"I think so", "yes", " I think so"},
        {"I'm here", "yes", " I'm here"},
        {"I\u2019m here", "yes", " I\u2019m here"},
        {"NASA launched", "and", " NASA launched"},
        {"PDFs are", "and", " PDFs are"},
        {"Paris is", "and", " Paris is"},
        {"Thanks", "(", "thanks"},
        {"Thanks", "\u201C", "thanks"},
        {"Thanks", "a/", "thanks"},
        {"Thanks", "   ", "Thanks"},
        {"Thanks", "", "Thanks"},
        {"Thanks", std::nullopt, "Thanks"},
        {"", "Hello", ""},
        {"\u00C9t\u00E9 fini", "and", " \u00E9t\u00E9 fini"},
    };
    for (const RulesCase& item : cases) {
        EXPECT_EQ(DestinationRules::apply(item.text, rulesDestination("com.apple.TextEdit", item.before)),
                  item.expected)
            << item.text << " after " << item.before.value_or("(none)");
    }
}

TEST(DestinationRulesTests, WithoutADestinationTheTextStays) {
    EXPECT_EQ(DestinationRules::apply("See you soon.", std::nullopt), "See you soon.");
}

// A text of two sentences still loses its period, one of three keeps it, and an ellipsis is left
// whole.
TEST(DestinationRulesTests, DropsTheFinalPeriodOfShortMessagesInChatCodeAndTerminals) {
    struct PeriodCase {
        std::string bundleID;
        std::string text;
        bool hasSelection;
        bool retainFinalPeriod;
        std::string expected;
    };
    const std::vector<PeriodCase> cases{
        {"com.tinyspeck.slackmacgap", "See you soon.", false, false, "See you soon"},
        {"com.tinyspeck.slackmacgap", "Done. See you.", false, false, "Done. See you"},
        {"com.tinyspeck.slackmacgap", "Done. See you. Bye.", false, false, "Done. See you. Bye."},
        {"com.tinyspeck.slackmacgap", "Wait...", false, false, "Wait..."},
        {"com.tinyspeck.slackmacgap", "See you soon.", true, false, "See you soon."},
        {"com.tinyspeck.slackmacgap", "See you soon.", false, true, "See you soon."},
        {"code", "Fix the loop.", false, false, "Fix the loop"},
        {"org.gnome.Terminal", "List files.", false, false, "List files"},
        {"com.apple.TextEdit", "See you soon.", false, false, "See you soon."},
    };
    for (const PeriodCase& item : cases) {
        // Nothing is known of the text before the cursor, so joining leaves these texts alone.
        const Destination destination(item.bundleID, std::nullopt, std::nullopt, item.hasSelection,
                                      item.retainFinalPeriod, Destination::Focus::textField);
        EXPECT_EQ(DestinationRules::apply(item.text, destination), item.expected)
            << item.bundleID << ": " << item.text;
    }
}

} // namespace
} // namespace tamsel
