// Hunspell in a module opened when the first dictionary is read, and what reading one gives when the
// module cannot be opened.
#include "Platform/Text/HunspellModule.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Testing/LogCapture.h"

namespace platform {
namespace {

const std::filesystem::path dictionaryFolder = "/usr/share/hunspell";

TEST(HunspellModuleTests, TheModuleReadsADictionaryThatSpellsAndSuggests) {
    LogCapture log;
    HunspellModule module;
    const std::unique_ptr<SpellingDictionary> dictionary =
        module.open(dictionaryFolder / "en_US.aff", dictionaryFolder / "en_US.dic");

    ASSERT_NE(dictionary, nullptr);
    EXPECT_TRUE(dictionary->spell("receive"));
    EXPECT_FALSE(dictionary->spell("recieve"));
    const std::vector<std::string> suggestions = dictionary->suggest("recieve");
    ASSERT_FALSE(suggestions.empty());
    EXPECT_EQ(suggestions.front(), "receive");
    EXPECT_TRUE(log.messages().empty());
}

TEST(HunspellModuleTests, AModuleThatCannotBeOpenedReadsNoDictionaryAndSaysWhyOnce) {
    LogCapture log;
    HunspellModule module("libtamsel_no_such_spelling_module.so");

    EXPECT_EQ(module.open(dictionaryFolder / "en_US.aff", dictionaryFolder / "en_US.dic"), nullptr);
    EXPECT_EQ(module.open(dictionaryFolder / "en_US.aff", dictionaryFolder / "en_US.dic"), nullptr);
    const std::vector<LogEntry> entries = log.entries();
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries.front().type, LogType::error);
    EXPECT_TRUE(entries.front().message.starts_with(
        "spell checker unavailable: libtamsel_no_such_spelling_module.so"))
        << entries.front().message;
}

} // namespace
} // namespace platform
