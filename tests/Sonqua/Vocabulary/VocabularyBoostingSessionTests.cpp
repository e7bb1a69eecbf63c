/*
 * Builds boosting sessions over scripted CTC models and checks what rescore() returns, the
 * thresholds a session arrives at, and how it deals with terms without token ids. The fixture
 * writes a tokenizer into an isolated home before a test body runs, as a session needs one even
 * when its terms bring their ids. Tests describe audio as the best piece of each frame, so they
 * decide what the spotter finds, and melCalls() tells whether the models ran.
 */
#include "Sonqua/Vocabulary/VocabularyBoostingSession.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Shared/Recognition/ASRResult.h"
#include "Sonqua/Vocabulary/CtcModels.h"
#include "Sonqua/Vocabulary/CtcTokenizer.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Sonqua/Vocabulary/LetterRescorer.h"
#include "tests/Sonqua/Vocabulary/SampleTokenizer.h"
#include "tests/Sonqua/Vocabulary/VocabularyOf.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/ScriptedCtcModelSet.h"
#include "tests/Support/ScriptedCtcModels.h"

namespace sonqua {
namespace {

using tamsel::testing::ScriptedCtcModels;
using tamsel::testing::vocabularyOf;

// The scripted models' pieces: "▁a" 0, "b" 1, "▁c" 2, "d" 3, "e" 4; the blank is 5.
CustomVocabularyTerm scriptedTerm(const std::string& text, std::vector<int> ids) {
    // Giving the ids keeps the session from tokenizing the text, so the pieces need not spell it:
    // "Cede" with {2, 3} is found where "▁c" and "d" follow each other.
    return CustomVocabularyTerm(text, std::nullopt, std::nullopt, std::nullopt, std::move(ids));
}

class VocabularyBoostingSessionTest : public ::testing::Test {
protected:
    // `home` is a member and so in place before this body asks for the default cache directory.
    VocabularyBoostingSessionTest() {
        tamsel::testing::writeTokenizer(CtcModels::defaultCacheDirectory(CtcModelVariant::ctc110m),
                                        tamsel::testing::LetterTokens::tokenizerJSON());
    }

    // Sessions draw on the fixture's one `models`, which lets a test read melCalls() after a
    // rescore.
    VocabularyBoostingSession sessionOf(std::vector<CustomVocabularyTerm> terms) const {
        return VocabularyBoostingSession(vocabularyOf(std::move(terms)), tamsel::testing::ctcModels(models),
                                         tamsel::testing::rescorerConfig(true, false));
    }

    static std::vector<TokenTiming> timings() {
        return tamsel::testing::tokenTimingsOf({{"hello", 0.0, 0.3}, {"world", 0.3, 0.6}});
    }

    // Classes other than a frame's best far below the spotter's default threshold, so that silence
    // holds no term.
    static ScriptedCtcModels::Options sharpModels() {
        ScriptedCtcModels::Options options;
        // Log softmax keeps the distances between logits, so a higher peak pushes the other
        // classes of its frame down by as much.
        options.logit = 30.0f;
        return options;
    }

    // Declared before `models`, so it is set up first and outlives them.
    tamsel::testing::IsolatedHome home;
    ScriptedCtcModels models{sharpModels()};
};

// Each call leaves out one input. The first signal spells the term, so it would be detected if the
// spotter ran; the count of zero at the end covers both calls.
TEST_F(VocabularyBoostingSessionTest, NoTimingsOrNoSamplesReturnNothingWithoutRunningTheSpotter) {
    const VocabularyBoostingSession session = sessionOf({scriptedTerm("Abba", {0, 1})});
    EXPECT_EQ(session.rescore("hello world", {}, models.signal({0, 1})), std::nullopt);
    EXPECT_EQ(session.rescore("hello world", timings(), {}), std::nullopt);
    EXPECT_EQ(models.melCalls(), 0u);
}

// The expected values fit the larger of the vocabulary's own minimum and a floor that rises with
// the number of terms: 0.3 gives way to 0.5 at 10 terms, to 0.55 at 11 and to 0.6 at 101, while
// 0.85 stands against the floor of 0.5.
TEST_F(VocabularyBoostingSessionTest, ThresholdsFollowTheVocabularySize) {
    struct Case {
        int terms;
        float vocabularyMinimum;
        float expected;
    };
    for (const Case& c :
         {Case{10, 0.3f, 0.5f}, Case{11, 0.3f, 0.55f}, Case{101, 0.3f, 0.6f}, Case{10, 0.85f, 0.85f}}) {
        std::vector<CustomVocabularyTerm> terms;
        for (int i = 0; i < c.terms; ++i) {
            // Only the number of terms matters here, so they share their ids and differ in text.
            terms.push_back(scriptedTerm("term" + std::to_string(i), {0, 1}));
        }
        const CustomVocabularyContext vocabulary(terms, 0.5f, -12.0f, c.vocabularyMinimum, 0.54f, 3);
        // No rescorer configuration is passed, unlike in sessionOf(), so the values below come
        // from the session itself.
        const VocabularyBoostingSession session(vocabulary, tamsel::testing::ctcModels(models));
        EXPECT_FLOAT_EQ(session.rescoringMinSimilarity(), c.expected) << c.terms;
        EXPECT_FLOAT_EQ(session.vocabSizeConfig().cbw, 4.5f);
    }
}

// The double space must survive, which shows that the text is handed back and not joined again
// from the timings. Detected terms come in the order they are heard, not the vocabulary's, and
// without repeats.
TEST_F(VocabularyBoostingSessionTest, DetectionsWithoutAChangeReturnTheTextAndTheTerms) {
    const VocabularyBoostingSession session =
        sessionOf({scriptedTerm("Abba", {0, 1}), scriptedTerm("ABBA", {0, 1}), scriptedTerm("Cede", {2, 3})});
    // The signals below use 5 as silence, so this premise is checked first.
    EXPECT_EQ(session.spotter().blankId(), 5);
    // "Cede" first, then "Abba" twice; "ABBA" reads like "Abba".
    const auto output =
        session.rescore("hello  world", timings(), models.signal({2, 3, 5, 0, 1, 5, 5, 0, 1}));
    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(output->text, "hello  world");
    EXPECT_FALSE(output->wasModified);
    EXPECT_EQ(output->detectedTerms, (std::vector<std::string>{"Cede", "Abba"}));
    EXPECT_EQ(models.melCalls(), 1u);
    // Neither a change nor a detection.
    EXPECT_EQ(session.rescore("hello world", timings(), models.signal({5, 5, 5})), std::nullopt);
}

TEST_F(VocabularyBoostingSessionTest, TermsWithoutCtcIdsAreTokenizedOnce) {
    // The log has to exist before the first session, since the messages come while sessions are
    // built. Only "abc" lacks ids, hence a count of 1; the session `kept` adds no message, and the
    // empty one adds the second.
    const tamsel::testing::RecognizerLog log("VocabBoosting");
    const VocabularyBoostingSession tokenized =
        sessionOf({CustomVocabularyTerm("abc"), scriptedTerm("Cede", {2})});
    EXPECT_EQ(tokenized.vocabulary().terms[0].ctcTokenIds(), tamsel::testing::LetterTokens::of("abc"));
    EXPECT_EQ(tokenized.vocabulary().terms[1].ctcTokenIds(), std::vector<int>{2});
    const VocabularyBoostingSession kept = sessionOf({scriptedTerm("Cede", {2})});
    // Nothing needed tokenizing, so the whole context must compare equal to the one passed in.
    EXPECT_EQ(kept.vocabulary(), vocabularyOf({scriptedTerm("Cede", {2})}));
    const VocabularyBoostingSession empty = sessionOf({});
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "Tokenized 1 vocabulary term(s) with the CTC tokenizer",
                                  "Vocabulary boosting configured with no usable terms; rescoring will be a "
                                  "no-op"}));
}

TEST_F(VocabularyBoostingSessionTest, AMissingTokenizerFailsTheSession) {
    // The fixture's constructor has already written the file, so it is removed before the session
    // is built. The term has its ids, yet the session still fails.
    std::filesystem::remove(CtcModels::defaultCacheDirectory(CtcModelVariant::ctc110m) / "tokenizer.json");
    EXPECT_THROW(sessionOf({scriptedTerm("Cede", {2})}), CtcTokenizer::Error);
}

} // namespace
} // namespace sonqua
