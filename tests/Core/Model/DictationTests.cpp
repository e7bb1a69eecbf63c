/*
 * Checks three value rules of the dictation model: which text a record shows, what makes two
 * records equal, and how cleanup outcomes map to their stored strings. The tests share nothing and
 * can run in any order.
 */
#include "Core/Model/Dictation.h"

#include <gtest/gtest.h>

namespace tamsel {
namespace {

TEST(DictationTests, TheShownTextIsTheDeliveredTextElseTheRawText) {
    Dictation dictation;
    dictation.rawText = "raw words";
    EXPECT_EQ(dictation.text(), "raw words");
    dictation.cleanText = "Clean words.";
    EXPECT_EQ(dictation.text(), "Clean words.");
}

TEST(DictationTests, RecordsDifferingInOneDurationAreNotEqual) {
    Dictation first;
    // The duration is optional, so 120 and no value must compare as different; a reset stands for
    // an absent measurement, not for zero.
    first.localMs = 120;
    Dictation second = first;
    EXPECT_EQ(first, second);
    second.localMs.reset();
    EXPECT_NE(first, second);
}

TEST(CleanupOutcomeTests, RawValues) {
    const std::vector<std::pair<CleanupOutcome, std::string_view>> cases{
        {CleanupOutcome::notAttempted, "not_attempted"},
        {CleanupOutcome::used, "used"},
        {CleanupOutcome::missed, "missed"},
        {CleanupOutcome::failed, "failed"},
    };
    for (const auto& [outcome, raw] : cases) {
        EXPECT_EQ(outcome.rawValue(), raw);
        EXPECT_EQ(CleanupOutcome::fromRawValue(raw), outcome);
    }
    // The stored form is snake case, so the enumerator's own spelling is rejected with an empty
    // result.
    EXPECT_EQ(CleanupOutcome::fromRawValue("notAttempted"), std::nullopt);
}

} // namespace
} // namespace tamsel
