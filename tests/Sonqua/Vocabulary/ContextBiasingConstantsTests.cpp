/*
 * Checks the tunable values of context biasing and the word rules that use such thresholds. The
 * first tests set environment variables and read the constants back, then step through the
 * vocabulary sizes at which the minimum similarity changes. The others call RescorerWordRules
 * directly: its stopword lists, the stricter threshold for short words, the stopword rules for
 * single words and spans, and the debug lines these rules write when they are given a logger.
 */
#include "Sonqua/Vocabulary/ContextBiasingConstants.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Vocabulary/RescorerWordRules.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Support/ScopedEnvironment.h"

namespace sonqua {
namespace {

using Constants = ContextBiasingConstants;

// Each value of a variable (nothing: unset) and what the reader gives for it.
template <typename Value> struct EnvironmentCase {
    std::optional<std::string> value;
    Value expected;
};

// Calls read again after each change of the variable, so a reader that kept its first value would
// fail. Value has to be named at the call, because the compiler cannot deduce it from a braced
// list.
template <typename Value, typename Read>
void expectReadings(const std::string& name, Read read, const std::vector<EnvironmentCase<Value>>& cases) {
    tamsel::testing::ScopedEnvironment environment;
    for (const auto& c : cases) {
        if (c.value) {
            environment.set(name, *c.value);
        } else {
            environment.unset(name);
        }
        EXPECT_EQ(read(), c.expected) << name << "=" << c.value.value_or("(unset)");
    }
}

TEST(ContextBiasingConstantsTests, EnvironmentOverridesAreReadOnEveryAccess) {
    // Only "0", "no", "false" and "off", in any case, switch it off. Other text leaves the
    // default, true, and so does " off", because spaces are not trimmed.
    expectReadings<bool>("SONQ_SPOTTER_RESCUE", Constants::defaultSpotterRescueEnabled,
                         {{"Off", false},
                          {"maybe", true},
                          {std::nullopt, true},
                          {"0", false},
                          {"NO", false},
                          {"false", false},
                          {"yes", true},
                          {"", true},
                          {" off", true}});
    // The whole text must be an integer with at most one sign; otherwise the default 1 is used.
    // "2.5" is not cut to 2, and a number too large for an int gives 1 instead of the largest int.
    expectReadings<int>("SONQ_CBW_TAPER_PIVOT", Constants::defaultShortTermCbwTaperPivot,
                        {{"+2", 2},
                         {"2.5", 1},
                         {" 2", 1},
                         {"-3", -3},
                         {"7", 7},
                         {"", 1},
                         {"+", 1},
                         {"-", 1},
                         {"+-2", 1},
                         {"99999999999", 1},
                         {std::nullopt, 1}});
    // Exponents and a bare leading point are accepted, but a trailing space spoils the number and
    // gives the default 2.
    expectReadings<float>("SONQ_CBW_TAPER_EXP", Constants::defaultShortTermCbwTaperExponent,
                          {{"1.5", 1.5f},
                           {"+3", 3.0f},
                           {"-0.5", -0.5f},
                           {"1e1", 10.0f},
                           {".5", 0.5f},
                           {"x", 2.0f},
                           {"1.5 ", 2.0f},
                           {std::nullopt, 2.0f}});
    expectReadings<float>("SONQ_SPOTTER_MIN_SIM", Constants::defaultSpotterRescueMinSimilarity,
                          {{"0.4", 0.4f}, {"abc", 0.0f}, {std::nullopt, 0.0f}});
    expectReadings<float>("SONQ_SPOTTER_MIN_SIM_MULTI", Constants::defaultSpotterRescueMultiWordMinSimilarity,
                          {{"0.6", 0.6f}, {std::nullopt, 0.0f}});
}

TEST(ContextBiasingConstantsTests, VocabularySizeTiers) {
    // The upper bounds belong to their tier: 10 still gives 0.5 and 100 still gives 0.55. The
    // second value of the configuration is 4.5 in all tiers.
    const std::vector<std::pair<int, float>> tiers{
        {0, 0.5f}, {10, 0.5f}, {11, 0.55f}, {100, 0.55f}, {101, 0.6f}};
    for (const auto& [size, minSimilarity] : tiers) {
        EXPECT_EQ(Constants::rescorerConfig(size), (Constants::VocabSizeConfig{minSimilarity, 4.5f})) << size;
    }
}

TEST(ContextBiasingConstantsTests, StopwordLists) {
    EXPECT_EQ(RescorerWordRules::stopwords().size(), 122u);
    EXPECT_EQ(RescorerWordRules::multiWordStopwords().size(), 83u);
    // The shorter list must stay within the full one. "go" is a stopword for single words only,
    // which the rules below rely on.
    for (const std::string& word : RescorerWordRules::multiWordStopwords()) {
        EXPECT_TRUE(RescorerWordRules::stopwords().contains(word)) << word;
    }
    EXPECT_TRUE(RescorerWordRules::multiWordStopwords().contains("the"));
    EXPECT_FALSE(RescorerWordRules::multiWordStopwords().contains("go"));
    EXPECT_TRUE(RescorerWordRules::stopwords().contains("last"));
}

TEST(ContextBiasingConstantsTests, ShortWordsNeedACloserMatch) {
    struct Case {
        std::string_view word, term;
        float minSimilarity, threshold;
    };
    // The minimum rises to 0.8 when the word is both short and small beside the term: "open" has
    // four characters and a ratio of 4/6 = 0.67. "opena" is long enough to escape, and "gpt" has a
    // ratio of 3/4. An empty term leaves the minimum as it is.
    const std::vector<Case> cases{
        {"ai", "OpenAI", 0.52f, 0.8f},                                      // ratio 2/6, two characters
        {"ai", "OpenAI", 0.85f, 0.85f},                                     // never lowered
        {"open", "OpenAI", 0.52f, 0.8f}, {"opena", "OpenAI", 0.52f, 0.52f}, // five characters
        {"gpt", "GPT4", 0.52f, 0.52f},                                      // ratio 0.75
        {"é", "café", 0.52f, 0.8f},                                         // counted in characters
        {"ai", "", 0.52f, 0.52f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(RescorerWordRules::checkLengthRatioRules(c.word, c.term, 0.9f, c.minSimilarity),
                        c.threshold)
            << c.word << " / " << c.term;
    }
}

TEST(ContextBiasingConstantsTests, StopwordRules) {
    using StopwordResult = StopwordRuleResult;
    // The first member of the result says whether to skip the replacement, the second is the
    // threshold. A stopword on its own is skipped even at a similarity of 1.0.
    EXPECT_EQ(RescorerWordRules::checkStopwordRules("the", 1, {"the"}, "Thea", 1.0f, 0.52f),
              (StopwordResult{true, 0.52f}));
    EXPECT_EQ(RescorerWordRules::checkStopwordRules("go", 1, {"go"}, "Gogo", 1.0f, 0.52f),
              (StopwordResult{true, 0.52f}));
    // The whole word is compared, so "theo" is not caught for beginning with "the".
    EXPECT_EQ(RescorerWordRules::checkStopwordRules("theo", 1, {"theo"}, "Theo", 1.0f, 0.52f),
              (StopwordResult{false, 0.52f}));
    // In a span a stopword does not forbid the replacement but raises the minimum to 0.85. A
    // similarity of 0.84 is skipped and exactly 0.85 passes. A minimum that is already higher,
    // 0.95 below, is kept, and there 0.9 is not enough.
    EXPECT_EQ(RescorerWordRules::checkStopwordRules("the", 2, {"the", "rapist"}, "Therapist", 0.84f, 0.52f),
              (StopwordResult{true, 0.85f}));
    EXPECT_EQ(RescorerWordRules::checkStopwordRules("the", 2, {"the", "rapist"}, "Therapist", 0.85f, 0.52f),
              (StopwordResult{false, 0.85f}));
    EXPECT_EQ(RescorerWordRules::checkStopwordRules("the", 2, {"the", "rapist"}, "Therapist", 0.9f, 0.95f),
              (StopwordResult{true, 0.95f}));
    // "go" raises nothing in a span.
    EXPECT_EQ(RescorerWordRules::checkStopwordRules("go", 2, {"go", "pro"}, "GoPro", 0.6f, 0.52f),
              (StopwordResult{false, 0.52f}));
}

TEST(ContextBiasingConstantsTests, RuleTracesGoToTheDebugLogger) {
    tamsel::testing::RecognizerLog log("VocabularyRescorer");
    // The logger has the same category as the log above, which collects its messages.
    const AppLogger logger("VocabularyRescorer");
    RescorerWordRules::checkLengthRatioRules("ai", "OpenAI", 0.9f, 0.52f, &logger);
    // Below the minimum anyway: the raise changes nothing worth telling.
    RescorerWordRules::checkLengthRatioRules("ai", "OpenAI", 0.3f, 0.52f, &logger);
    // The logger is optional; without one the rule works the same but leaves no trace.
    RescorerWordRules::checkLengthRatioRules("ai", "OpenAI", 0.9f, 0.52f);
    RescorerWordRules::checkStopwordRules("the", 1, {"the"}, "Thea", 1.0f, 0.52f, &logger);
    RescorerWordRules::checkStopwordRules("the", 2, {"the", "rapist"}, "Therapist", 0.9f, 0.52f, &logger);
    // Five calls leave three lines. The span is reported although its similarity of 0.9 passes the
    // raised threshold.
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{
                  "    [LENGTH] 'ai' too short (ratio=0.33), raising threshold to 0.80",
                  "    [STOPWORD] 'the' is a stopword, skipping replacement with 'Thea'",
                  "    [STOPWORD] span 'the rapist' contains stopword, raising threshold to 0.85",
              }));
}

} // namespace
} // namespace sonqua
