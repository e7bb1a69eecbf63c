/*
 * Checks how custom vocabulary terms raise the scores of tokens that begin or continue them, and
 * when that changes the token a recognizer picks. A bias is made from terms, the piece table and a
 * default bonus; observe() feeds it emitted tokens, and candidates() gives the ids to boost next.
 * The later tests put the bias behind a manager on scripted models, where setCustomVocabulary()
 * replaces the earlier terms. They also cover the trace line for a changed choice and the case
 * where the loaded stages cannot be biased.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Sonqua/ASR/Streaming/Multilingual/NemotronBiasFlipTrace.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSwitches.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronVocabularyBias.h"
#include "Sonqua/ASR/Streaming/Multilingual/StreamingNemotronMultilingualAsrManager.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Sonqua/ASR/Streaming/Multilingual/ScriptedMultilingualSet.h"

namespace {

using sonqua::CustomVocabularyTerm;
using sonqua::NemotronVocabularyBias;
using Candidate = NemotronVocabularyBias::Candidate;
using Stage = tamsel::testing::ScriptedNemotronMultilingualModels::Stage;

// The table holds several ways to cut the start of "nemotron", pieces that continue it, one that
// does not (8), a tag (9) and an upper-case variant (10). The tests below rely on these ids.
const std::map<std::int64_t, std::string> nemotronPieces{
    {1, "\u2581n"}, {2, "\u2581ne"}, {3, "\u2581nemo"}, {4, "\u2581nem"}, {5, "o"},
    {6, "tr"},      {7, "tron"},     {8, "x"},          {9, "<en>"},      {10, "\u2581NE"},
};

// Turns the candidate list into a map, so tests can look up one id. Looking up an id that was not
// proposed with [] yields 0.0, so tests for absence use contains() instead.
std::map<std::int64_t, float> boosts(NemotronVocabularyBias& bias) {
    std::map<std::int64_t, float> result;
    for (const auto& candidate : bias.candidates()) {
        result.emplace(candidate.tokenId, candidate.boost);
    }
    return result;
}

// A weight up to 6 is used as the bonus itself. Without a weight, or with one above 6 such as 10,
// the default 4.5 applies, so the bonus drops rather than being capped at 6. Zero and negative
// weights make the term unusable, and with no other term make() returns null.
TEST(NemotronVocabularyBias, TermBonusComesFromItsWeightUpToSix) {
    const std::vector<std::pair<std::optional<float>, std::optional<float>>> cases{
        {std::nullopt, 4.5f}, {10.0f, 4.5f},        {6.0f, 6.0f},
        {2.0f, 2.0f},         {0.0f, std::nullopt}, {-1.0f, std::nullopt},
    };
    for (const auto& [weight, bonus] : cases) {
        SCOPED_TRACE(weight.value_or(-99));
        auto bias =
            NemotronVocabularyBias::make({CustomVocabularyTerm("Nemotron", weight)}, nemotronPieces, 4.5f);
        if (!bonus) {
            EXPECT_EQ(bias, nullptr);
            // With no bias object there is no boost to read, so the case ends here.
            continue;
        }
        ASSERT_NE(bias, nullptr);
        EXPECT_EQ(boosts(*bias)[2], *bonus);
    }
}

// Two Latin letters are too few, and a space between them does not help: "A I" fails like "AI",
// while "GPT" passes. Two CJK characters are enough. The alias "A.I." passes, so its dots count
// towards the length.
TEST(NemotronVocabularyBias, ShortSurfacesAreNotUsable) {
    EXPECT_EQ(NemotronVocabularyBias::make({CustomVocabularyTerm("AI")}, nemotronPieces, 4.5f), nullptr);
    EXPECT_EQ(NemotronVocabularyBias::make({CustomVocabularyTerm("A I")}, nemotronPieces, 4.5f), nullptr);
    EXPECT_NE(NemotronVocabularyBias::make({CustomVocabularyTerm("GPT")}, nemotronPieces, 4.5f), nullptr);
    EXPECT_NE(NemotronVocabularyBias::make({CustomVocabularyTerm("東京")}, nemotronPieces, 4.5f), nullptr);
    // An alias can be usable where the text is not.
    EXPECT_NE(NemotronVocabularyBias::make(
                  {CustomVocabularyTerm("AI", std::nullopt, std::vector<std::string>{"A.I."})},
                  nemotronPieces, 4.5f),
              nullptr);
}

TEST(NemotronVocabularyBias, PieceFormsMarkWordsExceptInCJK) {
    // A run of spaces becomes a single word marker, and the first word gets one too.
    EXPECT_EQ(NemotronVocabularyBias::pieceForm("New  York"), U"\u2581new\u2581york");
    // CJK text loses its space and gets no markers.
    EXPECT_EQ(NemotronVocabularyBias::pieceForm("東京 タワー"), U"東京タワー");
    // Lower-cased and composed: "E" + U+0301 becomes "é".
    EXPECT_EQ(NemotronVocabularyBias::pieceForm("Cafe\u0301"), U"\u2581caf\u00e9");
}

// Pieces 5 to 8 do not begin the term and are missing from the list. The comparison also fixes the
// order, which is by ascending id.
TEST(NemotronVocabularyBias, ProposesTermStartsButNoSingleLetterWordStart) {
    auto bias = NemotronVocabularyBias::make({CustomVocabularyTerm("Nemotron")}, nemotronPieces, 4.5f);
    ASSERT_NE(bias, nullptr);
    // "▁NE" normalizes to "▁ne", so it starts the term too; "▁n" covers one letter only.
    EXPECT_EQ(bias->candidates(), (std::vector<Candidate>{{2, 4.5f}, {3, 4.5f}, {4, 4.5f}, {10, 4.5f}}));
}

// Tokens 4 and 5 spell "▁nem" + "o", which leaves "tron" to come. Both "tr" and "tron" fit that
// rest and get the term's own weight of 3, while "x" does not fit.
TEST(NemotronVocabularyBias, ProposesWhatContinuesTheEmittedText) {
    auto bias = NemotronVocabularyBias::make({CustomVocabularyTerm("Nemotron", 3.0f)}, nemotronPieces, 4.5f);
    ASSERT_NE(bias, nullptr);
    bias->observe(4);
    bias->observe(5);
    auto proposed = boosts(*bias);
    EXPECT_EQ(proposed[6], 3.0f);
    EXPECT_EQ(proposed[7], 3.0f);
    EXPECT_FALSE(proposed.contains(8));
    bias->resetMatchState();
    // After the reset no text has been matched, so pieces that only continue the term are no
    // longer proposed.
    EXPECT_FALSE(boosts(*bias).contains(7));
}

// Neither id adds text: 9 is a language tag and 13087 has no piece. The match begun by token 4
// must therefore survive them.
TEST(NemotronVocabularyBias, TagsAndUnknownTokensLeaveTheCachedCandidates) {
    auto bias = NemotronVocabularyBias::make({CustomVocabularyTerm("Nemotron")}, nemotronPieces, 4.5f);
    ASSERT_NE(bias, nullptr);
    bias->observe(4);
    const auto* before = &bias->candidates();
    bias->observe(9);
    bias->observe(13087);
    // Compares addresses, not contents, so candidates() must hand out the same list object as
    // before.
    EXPECT_EQ(&bias->candidates(), before);
}

// Pieces 2 and 3 begin both terms. The bonuses are not added up to 7, and the first term does not
// win by its position: the larger value, 5, is used.
TEST(NemotronVocabularyBias, TwoTermsProposingOneTokenGiveItTheLargerBonus) {
    auto bias = NemotronVocabularyBias::make(
        {CustomVocabularyTerm("Nemo", 2.0f), CustomVocabularyTerm("Nemotron", 5.0f)}, nemotronPieces, 4.5f);
    ASSERT_NE(bias, nullptr);
    EXPECT_EQ(boosts(*bias)[2], 5.0f);
    EXPECT_EQ(boosts(*bias)[3], 5.0f);
}

// An unset switch counts as off, and "false" is recognized in either case. Other text such as
// "yes" turns tracing on, not just "1" or "true".
TEST(NemotronBiasSwitches, TracingIsOnForValuesOtherThanZeroOrFalse) {
    for (const char* off : {"0", "false", "FALSE", ""}) {
        EXPECT_FALSE(sonqua::NemotronMultilingualSwitches::biasLogEnabled(std::string(off))) << off;
    }
    EXPECT_FALSE(sonqua::NemotronMultilingualSwitches::biasLogEnabled(std::nullopt));
    for (const char* on : {"1", "yes", "true"}) {
        EXPECT_TRUE(sonqua::NemotronMultilingualSwitches::biasLogEnabled(std::string(on))) << on;
    }
}

// A recognizer on the bare decoder and joint, with a vocabulary of 16 ids and the blank at 16.
class MultilingualTokenChoice : public ::testing::Test {
protected:
    static tamsel::testing::ScriptedNemotronMultilingualModels::Options options() {
        tamsel::testing::ScriptedNemotronMultilingualModels::Options options;
        options.pieces = {{1, "\u2581n"}, {2, "\u2581ne"}, {3, "\u2581nemo"}, {9, "<en>"}};
        return options;
    }

    // The leading dimensions are all 1, so the flat index equals the token id. The 17 places hold
    // ids 0 to 15 and the blank at 16.
    std::shared_ptr<platform::MultiArray> logits(std::map<std::size_t, float> values) {
        auto array = platform::MultiArray::make({1, 1, 1, 17}, platform::MultiArrayDataType::float32);
        for (const auto& [index, value] : values) {
            array->setNumber(index, value);
        }
        return array;
    }

    // Must stay declared before the manager, whose initializer loads from it. Members are
    // initialized in the order of their declaration.
    tamsel::testing::ScriptedNemotronMultilingualModels models{options()};
    std::unique_ptr<sonqua::StreamingNemotronMultilingualAsrManager> manager =
        tamsel::testing::boundManager(models);
};

TEST_F(MultilingualTokenChoice, ABonusThatBeatsTheBlankTurnsTheStepIntoAnEmission) {
    // Without a vocabulary the blank wins with 5.0 against 1.0.
    EXPECT_EQ(manager->selectToken(*logits({{16, 5.0f}, {2, 1.0f}})), 16);
    manager->setCustomVocabulary({CustomVocabularyTerm("Nemotron")});
    // The default bonus lifts token 2 to 1.0 + 4.5 = 5.5, which is above the blank's 5.0.
    EXPECT_EQ(manager->selectToken(*logits({{16, 5.0f}, {2, 1.0f}})), 2);
    manager->setCustomVocabulary({CustomVocabularyTerm("Nemotron", 4.0f)});
    // With a weight of 4 the token only reaches 1.0 + 4.0 = 5.0. A tie with the blank is not
    // enough, and the blank stays.
    EXPECT_EQ(manager->selectToken(*logits({{16, 5.0f}, {2, 1.0f}})), 16);
    // Equal boosted scores: the lowest id wins.
    manager->setCustomVocabulary({CustomVocabularyTerm("Nemotron")});
    EXPECT_EQ(manager->selectToken(*logits({{16, 5.0f}, {3, 1.0f}, {2, 1.0f}})), 2);
    // Equal plain maxima: the first.
    manager->setCustomVocabulary({});
    EXPECT_EQ(manager->selectToken(*logits({{4, 2.0f}, {7, 2.0f}})), 4);
}

// The logits are printed as passed in, without a bonus, so the line shows how far the model itself
// was from the new choice. The id equal to the blank prints as '<blank>', and an id without a
// piece as '?'. Pieces keep their word marker.
TEST_F(MultilingualTokenChoice, TracesAFlipWithTheUnbiasedLogits) {
    auto tokenizer = sonqua::NemotronMultilingualTokenizer::load(models.folder() / "tokenizer.json", {9});
    EXPECT_EQ(sonqua::biasFlipTraceLine(tokenizer.get(), 16, 16, 2, 5.0f, 1.0f),
              "bias-flip: '<blank>'(5.0) -> '\u2581ne'(1.0)\n");
    EXPECT_EQ(sonqua::biasFlipTraceLine(tokenizer.get(), 16, 5, 3, -0.25f, 1e-05f),
              "bias-flip: '?'(-0.25) -> '\u2581nemo'(1e-05)\n");
    // Without a tokenizer both sides print as '?', but the line is still written.
    EXPECT_EQ(sonqua::biasFlipTraceLine(nullptr, 16, 1, 2, 5.5f, 1.0f), "bias-flip: '?'(5.5) -> '?'(1.0)\n");
}

// An argmax stage hands back a chosen token instead of scores, so there is nothing to add a bonus
// to. The vocabulary is then dropped with a logged explanation rather than an exception.
TEST(MultilingualVocabularyStage, AnArgmaxOnlySetDisablesTheBias) {
    tamsel::testing::RecognizerLog log("NemotronMultilingualStreaming");
    tamsel::testing::ScriptedNemotronMultilingualModels::Options options;
    options.stages = {Stage::encoder, Stage::decoderJointArgmax};
    options.pieces = {{2, "\u2581ne"}};
    tamsel::testing::ScriptedNemotronMultilingualModels models(options);
    auto manager = tamsel::testing::boundManager(models);
    manager->setCustomVocabulary({CustomVocabularyTerm("Nemotron")});
    EXPECT_FALSE(manager->snapshot().hasVocabularyBias);
    const auto messages = log.messages();
    EXPECT_NE(
        std::find(messages.begin(), messages.end(),
                  "Custom vocabulary requires a logits-producing step decoder, but only the fused-argmax "
                  "(decoder_joint_argmax) asset is loaded. Vocabulary biasing is DISABLED. Ship the "
                  "decoder_joint_noencproj or decoder_joint asset to enable it."),
        messages.end());
}

TEST(MultilingualVocabularyStage, WarnsOfHeavyWeightsAndOfNoUsableTerm) {
    tamsel::testing::RecognizerLog log("NemotronMultilingualStreaming");
    tamsel::testing::ScriptedNemotronMultilingualModels::Options options;
    // With both stages loaded the manager can switch from the argmax stage to the one that gives
    // logits, which the second expected message reports.
    options.stages = {Stage::encoder, Stage::decoderJointArgmax, Stage::decoderJoint};
    options.pieces = {{2, "\u2581ne"}};
    tamsel::testing::ScriptedNemotronMultilingualModels models(options);
    auto manager = tamsel::testing::boundManager(models);
    manager->setCustomVocabulary({CustomVocabularyTerm("Nemotron", 10.0f)});
    EXPECT_TRUE(manager->snapshot().hasVocabularyBias);
    // "AI" is too short to use, so this call leaves no bias at all. The terms of the earlier call
    // do not stay in force.
    manager->setCustomVocabulary({CustomVocabularyTerm("AI")});
    EXPECT_FALSE(manager->snapshot().hasVocabularyBias);
    const auto messages = log.messages();
    const std::vector<std::string> expected{
        "Custom vocabulary: 1 term(s) with weight > 6.0 use the 4.5 default instead (a weight that large is "
        "a CTC "
        "rescoring value, not a per-token logit bonus)",
        "Custom vocabulary active: preferring the logits-producing step decoder over the fused-argmax "
        "(decoder_joint_argmax) asset so emissions can be biased",
        "Custom vocabulary: no usable terms after length/weight guards",
    };
    // The messages come from two calls and may be mixed with others, so each is searched for
    // without regard to its position.
    for (const auto& message : expected) {
        EXPECT_NE(std::find(messages.begin(), messages.end(), message), messages.end()) << message;
    }
}

} // namespace
