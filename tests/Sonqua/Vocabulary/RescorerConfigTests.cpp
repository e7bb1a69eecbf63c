/*
 * Checks how the boost weight depends on a term's token count, which settings are refused, and how
 * the presets take overrides from the environment. The weight tests call the configuration
 * directly. The preset tests run in child processes, because the presets keep the values read on
 * first use and would otherwise depend on which test ran earlier.
 */
#include "Sonqua/Vocabulary/VocabularyRescorerConfig.h"

#include <cstdlib>
#include <stdexcept>

#include <gtest/gtest.h>

#include "Sonqua/Vocabulary/VocabularyBoostingSession.h"
#include "tests/Support/ScopedEnvironment.h"

namespace sonqua {
namespace {

using Config = VocabularyRescorerConfig;

TEST(RescorerConfigTests, AdaptiveWeight) {
    const float base = 4.5f;
    // With adaptation off the token count must not matter, so the base is expected back exactly,
    // even for 0 tokens.
    const Config fixed(false, 3, 3, 2.0f, 0, 0, true);
    for (int tokens : {0, 1, 3, 6, 100}) {
        EXPECT_EQ(fixed.adaptiveCbw(base, tokens), base) << tokens;
    }

    const Config tapered(true, 3, 3, 2.0f, 0, 0, true);
    // Below the pivot of 3 the base is scaled by (tokens / 3)²: one token gives 1/9 and two give
    // 4/9. Zero tokens are treated like one, so the weight does not fall to zero.
    EXPECT_FLOAT_EQ(tapered.adaptiveCbw(base, 0), base / 9);
    EXPECT_FLOAT_EQ(tapered.adaptiveCbw(base, 1), base / 9);
    EXPECT_FLOAT_EQ(tapered.adaptiveCbw(base, 2), base * 4 / 9);
    EXPECT_FLOAT_EQ(tapered.adaptiveCbw(base, 3), base);

    // The presets' shape: no taper below a pivot of 2, 30 % of the base more per doubling past 3.
    const Config grown(true, 3, 1, 2.0f, 0, 0, true);
    for (int tokens : {0, 1, 2, 3}) {
        EXPECT_EQ(grown.adaptiveCbw(base, tokens), base) << tokens;
    }
    // Six tokens are one doubling of the reference count 3 and twelve are two, which adds 0.3 and
    // 0.6 of the base.
    EXPECT_FLOAT_EQ(grown.adaptiveCbw(base, 6), 1.3f * base);
    EXPECT_FLOAT_EQ(grown.adaptiveCbw(base, 12), 1.6f * base);
}

TEST(RescorerConfigTests, AReferenceCountBelowOneIsRefused) {
    // Zero and negative counts both throw from the constructor, and 1 is the smallest count
    // accepted.
    EXPECT_THROW(Config(true, 0, 1, 2.0f, 0, 0, true), std::invalid_argument);
    EXPECT_THROW(Config(true, -3, 1, 2.0f, 0, 0, true), std::invalid_argument);
    EXPECT_NO_THROW(Config(true, 1, 1, 2.0f, 0, 0, true));
}

TEST(RescorerConfigTests, PresetsReadTheEnvironmentOnFirstUseOnly) {
    // A fresh process, so that this is the presets' first use.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code, since the parent cannot see its variables. Pivot,
    // exponent and rescue reach both presets, but the similarity overrides reach only the default
    // one: the other keeps 0.3 and 0.5. The later changes to 9 and "on" must have no effect.
    EXPECT_EXIT(
        {
            tamsel::testing::ScopedEnvironment environment;
            environment.set("SONQ_CBW_TAPER_PIVOT", "4");
            environment.set("SONQ_CBW_TAPER_EXP", "1.5");
            environment.set("SONQ_SPOTTER_MIN_SIM", "0.25");
            environment.set("SONQ_SPOTTER_MIN_SIM_MULTI", "0.75");
            environment.set("SONQ_SPOTTER_RESCUE", "off");
            const bool first =
                Config::defaultConfig() == Config(true, 3, 4, 1.5f, 0.25f, 0.75f, false) &&
                VocabularyBoostingSession::itnDefaultConfig() == Config(true, 3, 4, 1.5f, 0.3f, 0.5f, false);
            environment.set("SONQ_CBW_TAPER_PIVOT", "9");
            environment.set("SONQ_SPOTTER_RESCUE", "on");
            const bool kept = Config::defaultConfig().shortTermCbwTaperPivot() == 4 &&
                              !VocabularyBoostingSession::itnDefaultConfig().spotterRescueEnabled();
            std::exit(first && kept ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(RescorerConfigTests, PresetsWithoutOverrides) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A pivot that is not a number falls back to 1, just as if the variable were absent.
    EXPECT_EXIT(
        {
            tamsel::testing::ScopedEnvironment environment;
            environment.set("SONQ_CBW_TAPER_PIVOT", "many");
            for (const char* name : {"SONQ_CBW_TAPER_EXP", "SONQ_SPOTTER_MIN_SIM",
                                     "SONQ_SPOTTER_MIN_SIM_MULTI", "SONQ_SPOTTER_RESCUE"}) {
                // Clears values inherited from the shell that runs the tests, which would
                // otherwise replace the defaults expected below.
                environment.unset(name);
            }
            const bool defaults =
                Config::defaultConfig() == Config(true, 3, 1, 2.0f, 0.0f, 0.0f, true) &&
                VocabularyBoostingSession::itnDefaultConfig() == Config(true, 3, 1, 2.0f, 0.3f, 0.5f, true);
            std::exit(defaults && Config::defaultConfig().adaptiveCbw(3.0f, 6) == 3.0f * 1.3f ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace sonqua
