/*
 * Drives a manager bound to scripted models and checks how a language code becomes a prompt id
 * and, with the forced prefix on, a decoder step that runs ahead of the audio. The seed needs both
 * a code and the flag, and setLanguage and setForcedPrefix may come in either order. Results are
 * read back from the calls recorded by the scripted stages, from the manager's snapshot and from
 * the log. The log is opened before the manager is bound, so that it is there for the messages the
 * tests read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sonqua/ASR/Streaming/Multilingual/StreamingNemotronMultilingualAsrManager.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Sonqua/ASR/Streaming/Multilingual/FreshProcess.h"
#include "tests/Sonqua/ASR/Streaming/Multilingual/ScriptedMultilingualSet.h"

namespace {

using tamsel::testing::boundManager;
using tamsel::testing::RecognizerLog;
using tamsel::testing::runInFreshProcess;
using tamsel::testing::ScriptedNemotronMultilingualModels;
using Stage = ScriptedNemotronMultilingualModels::Stage;
using Options = ScriptedNemotronMultilingualModels::Options;

const std::map<std::string, std::optional<std::string>> languageWithoutRescue{
    {"SONQUA_DISABLE_BLANK_RESCUE", "1"}};

Options languageOptions() {
    Options options;
    // Ids 8 and 9 are both pieces and language tags, which gives the seed a token for fr and en.
    // The code de has neither a tag nor a prompt entry, so it serves as the unknown language.
    options.pieces = {{1, "\u2581a"}, {8, "<fr>"}, {9, "<en>"}};
    options.langTagTokenIds = {8, 9};
    options.promptDictionary = {{"auto", 101}, {"pt-BR", 7}, {"pt", 5}};
    return options;
}

bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(MultilingualLanguagePrompt, FindsTheCodesEntryInItsSpellings) {
    RecognizerLog log("NemotronMultilingualStreaming");
    ScriptedNemotronMultilingualModels models(languageOptions());
    auto manager = boundManager(models);
    // Case and underscore make no difference, so PT-br reaches pt-BR. A region without its own
    // entry drops to the base language, as pt_PT does with 5. Unknown, empty and absent codes take
    // the auto entry, 101.
    const std::vector<std::pair<std::optional<std::string>, std::int32_t>> cases{
        {"pt_br", 7}, {"pt-BR", 7}, {"PT-br", 7}, {"pt_PT", 5},
        {"pt", 5},    {"de", 101},  {"", 101},    {std::nullopt, 101}};
    for (const auto& [code, prompt] : cases) {
        // No entry has the id 0, so an id left over from the previous case cannot pass the check.
        manager->setPromptId(0);
        manager->setLanguage(code);
        EXPECT_EQ(manager->promptId(), prompt) << code.value_or("none");
    }
    EXPECT_TRUE(hasLine(log.messages(), "Prompt id set to 7 for language pt_br"));
    EXPECT_EQ(log.messages().back(), "Prompt id set to 101 for language auto");
}

TEST(MultilingualForcedPrefix, SeedsTheDecoderWithTheLanguagesTag) {
    RecognizerLog log("NemotronMultilingualStreaming");
    ScriptedNemotronMultilingualModels models(languageOptions());
    auto manager = boundManager(models);
    // No language yet: nothing to seed.
    manager->setForcedPrefix(true);
    EXPECT_TRUE(manager->forcedPrefixEnabled());
    EXPECT_TRUE(models.calls(Stage::decoder).empty());
    manager->setLanguage("fr");
    const auto calls = models.calls(Stage::decoder);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].inputs.at("token").values, std::vector<double>{8});
    EXPECT_EQ(calls[0].inputs.at("token_length").values, std::vector<double>{1});
    const auto seeded = manager->snapshot();
    EXPECT_EQ(seeded.lastToken, 8);
    // One decoder step from fresh states leaves 1 in the first element, so this number shows how
    // many steps the kept states have behind them.
    EXPECT_EQ(seeded.hState->number(0), 1);
    EXPECT_EQ(seeded.cState->number(0), 1);
    EXPECT_EQ(manager->detectedLanguage(), "fr");
    EXPECT_EQ(log.messages().back(), "Forced prefix: seeded decoder with lang-tag token id 8 for fr");

    // A reset seeds again, from fresh states.
    manager->reset();
    EXPECT_EQ(models.calls(Stage::decoder).size(), 2u);
    EXPECT_EQ(manager->snapshot().hState->number(0), 1);
    EXPECT_EQ(manager->detectedLanguage(), "fr");

    // The prompt id alone leaves the code the seed uses.
    manager->setPromptId(42);
    // Setting the flag again seeds once more, although it was already on. This is the third
    // decoder call in the count below.
    manager->setForcedPrefix(true);
    EXPECT_EQ(models.calls(Stage::decoder).back().inputs.at("token").values, std::vector<double>{8});
    EXPECT_EQ(manager->promptId(), 42);

    manager->setForcedPrefix(false);
    manager->reset();
    EXPECT_EQ(models.calls(Stage::decoder).size(), 3u);
    // With the flag off, a reset goes back to the blank as last token and clears the detected
    // language, even though no call has replaced the code fr.
    EXPECT_EQ(manager->snapshot().lastToken, models.blankIdx());
    EXPECT_EQ(manager->detectedLanguage(), std::nullopt);
}

TEST(MultilingualForcedPrefix, ALanguageWithoutATagOrAFailingSeedOnlyLogs) {
    RecognizerLog log("NemotronMultilingualStreaming");
    auto options = languageOptions();
    // Calls are counted from zero: de makes none, en makes call 0 and succeeds, fr makes call 1
    // and fails.
    options.failingCalls[Stage::decoder] = {1};
    ScriptedNemotronMultilingualModels models(options);
    auto manager = boundManager(models);
    manager->setForcedPrefix(true);
    manager->setLanguage("de");
    EXPECT_TRUE(models.calls(Stage::decoder).empty());
    EXPECT_EQ(log.messages().back(), "Forced prefix: no lang-tag token for de; skipping seed");

    manager->setLanguage("en");
    EXPECT_EQ(manager->snapshot().lastToken, 9);
    const auto before = manager->snapshot().hState;
    manager->setLanguage("fr");
    EXPECT_EQ(log.messages().back().rfind("Forced prefix seeding failed: ", 0), 0u) << log.messages().back();
    // A failed seed changes nothing: states, last token and detected language all remain those of
    // en.
    EXPECT_EQ(manager->snapshot().hState, before);
    EXPECT_EQ(manager->snapshot().lastToken, 9);
    EXPECT_EQ(manager->detectedLanguage(), "en");
}

TEST(MultilingualForcedPrefix, ADecoderWithoutStatesLeavesThemAlone) {
    RecognizerLog log("NemotronMultilingualStreaming");
    auto options = languageOptions();
    // Only c_out is withheld. The h_out that still comes back must not be taken alone, because
    // both states belong to one step.
    options.omittedOutputs[Stage::decoder] = {"c_out"};
    ScriptedNemotronMultilingualModels models(options);
    auto manager = boundManager(models);
    const auto before = manager->snapshot();
    manager->setLanguage("fr");
    manager->setForcedPrefix(true);
    EXPECT_EQ(log.messages().back(), "Forced prefix: decoder did not return h_out/c_out; skipping");
    EXPECT_EQ(manager->snapshot().hState, before.hState);
    EXPECT_EQ(manager->snapshot().lastToken, before.lastToken);
    EXPECT_EQ(manager->detectedLanguage(), std::nullopt);
}

TEST(MultilingualForcedPrefix, TheFirstTokenIsPredictedAfterTheTag) {
    // The launching process gets a result and stops here; the child, started with the switch set,
    // gets none and runs the body.
    if (runInFreshProcess(languageWithoutRescue)) {
        return;
    }
    auto options = languageOptions();
    options.tokens = {{0, {1}}};
    ScriptedNemotronMultilingualModels models(options);
    auto manager = boundManager(models);
    manager->setLanguage("fr");
    manager->setForcedPrefix(true);
    auto chunk = ScriptedNemotronMultilingualModels::windows("LLLLLLL");
    manager->process(chunk);
    const auto calls = models.calls(Stage::decoder);
    // Call 0 is the seed and call 1 the first decoding step, so at least two calls must exist
    // before indexing.
    ASSERT_GE(calls.size(), 2u);
    // The first step after the seed feeds the tag with the seeded states.
    EXPECT_EQ(calls[1].inputs.at("token").values, std::vector<double>{8});
    EXPECT_EQ(calls[1].inputs.at("h_in").values[0], 1);
    EXPECT_EQ(manager->finish(), "a");
    // The script emits no tag, so fr comes from the seed and has to last through finish.
    EXPECT_EQ(manager->lastDecodeStats().detectedLanguage, "fr");
}

} // namespace
