// The C entry points the app exports for callers that load it, and the grammar module its text
// normalization functions reach on their first call.
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Testing/LogCapture.h"
#include "tests/Support/ChildProcess.h"
#include "tests/Support/DynamicSymbols.h"
#include "textnorm/include/textnorm.h"
#include "textnorm/module/TextNormalizationModule.h"

namespace tamsel::app {
namespace {

// Looks for the file among the mappings Linux lists for this process, one per line with its path
// at the end. The slash in front makes the match begin at the start of a file name, so "norm.so"
// would not be found in "/lib/libnorm.so".
bool mapped(const std::string& file) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find("/" + file) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Hands back the text of a string the functions returned, and releases it.
std::string taken(char* text) {
    // Copied before the release below, which ends the life of text. A null becomes "(null)"
    // because a std::string must not be built from a null pointer, and the comparison then fails
    // with something readable.
    const std::string copy = text != nullptr ? text : "(null)";
    nemo_free_string(text);
    return copy;
}

TEST(ExportedSymbolsTests, TheAppExportsTheCentroidLinkage) {
    EXPECT_TRUE(tamsel::testing::definedDynamicSymbols(tamsel::testing::builtProgram(TAMSEL_VOICE_EXECUTABLE))
                    .contains("fastcluster_compute_centroid_linkage"));
}

TEST(ExportedSymbolsTests, TheAppExportsTheTextNormalizationFunctions) {
    const std::set<std::string> exported =
        tamsel::testing::definedDynamicSymbols(tamsel::testing::builtProgram(TAMSEL_VOICE_EXECUTABLE));
    // The name is streamed into the failure, so a missing export is named rather than reported as
    // a bare false.
    for (const char* function :
         {"nemo_normalize", "nemo_normalize_sentence", "nemo_normalize_sentence_with_options",
          "nemo_tn_normalize", "nemo_tn_normalize_sentence", "nemo_tn_fst", "nemo_add_rule",
          "nemo_remove_rule", "nemo_clear_rules", "nemo_rule_count", "nemo_free_string", "nemo_version"}) {
        EXPECT_TRUE(exported.contains(function)) << function;
    }
}

// The loader binds every name a program exports against every library it maps: the app exports only its
// C entry points, not all of its own functions.
TEST(ExportedSymbolsTests, TheAppExportsNoneOfItsOwnFunctionsBesideTheCEntryPoints) {
    const std::set<std::string> exported =
        tamsel::testing::definedDynamicSymbols(tamsel::testing::builtProgram(TAMSEL_VOICE_EXECUTABLE));
    // The second name is the mangled form of tamsel::app::TamselVoiceApp::main(int, char**), as
    // the symbol table would hold it.
    for (const char* function : {"main", "_ZN6tamsel3app14TamselVoiceApp4mainEiPPc"}) {
        EXPECT_FALSE(exported.contains(function)) << function;
    }
}

TEST(ExportedSymbolsTests, TheTextNormalizationFunctionsReachTheGrammarModuleOnTheirFirstCall) {
    platform::LogCapture log;
    // Nothing else in this program normalizes text.
    EXPECT_FALSE(mapped(textnorm::TextNormalizationModule::moduleFileName));
    // The version is answered without opening the module, as the repeated check shows.
    EXPECT_STREQ(nemo_version(), "0.3.0");
    EXPECT_FALSE(mapped(textnorm::TextNormalizationModule::moduleFileName));

    // The first call that needs the module, so it maps it. It also empties the rules, which makes
    // the count of 1 below exact.
    nemo_clear_rules();
    EXPECT_TRUE(mapped(textnorm::TextNormalizationModule::moduleFileName));
    nemo_add_rule("Tamsel Voice", "TamselVoice");
    EXPECT_EQ(nemo_rule_count(), 1U);
    // Outer spaces are dropped and the rule matches whatever the case: "  tamsel voice " gives
    // "TamselVoice".
    EXPECT_EQ(taken(nemo_normalize("  tamsel voice ")), "TamselVoice");
    EXPECT_EQ(taken(nemo_normalize_sentence("say tamsel voice now")), "say TamselVoice now");
    EXPECT_EQ(taken(nemo_normalize_sentence_with_options("say tamsel voice now", 1, 0, 1)),
              "say TamselVoice now");
    EXPECT_EQ(taken(nemo_tn_fst("hello", "en")), "hello");
    // The language code is matched by case, so "EN" is unknown and gives null where "en" gives the
    // text back.
    EXPECT_EQ(nemo_tn_fst("hello", "EN"), nullptr);
    // The byte 0xff cannot occur in valid UTF-8, and such input gives null rather than a changed
    // string.
    EXPECT_EQ(nemo_normalize("\xff"), nullptr);
    // Removal ignores case as well. The second call differs only in case and finds the rule
    // already gone, hence false.
    EXPECT_TRUE(nemo_remove_rule("TAMSEL VOICE"));
    EXPECT_FALSE(nemo_remove_rule("tamsel voice"));
    EXPECT_EQ(nemo_rule_count(), 0U);
    nemo_free_string(nullptr);
    // Opening the module and the refused inputs above leave no line in the log.
    EXPECT_TRUE(log.messages().empty());
}

TEST(ExportedSymbolsTests, AGrammarModuleThatCannotBeOpenedProvidesNoFunctionsAndSaysWhyOnce) {
    platform::LogCapture log;
    textnorm::TextNormalizationModule module("libtamsel_no_such_grammar_module.so");

    // Asked twice so that the single log entry below shows the failure is reported once, not on
    // each call.
    EXPECT_EQ(module.functions(), nullptr);
    EXPECT_EQ(module.functions(), nullptr);
    const std::vector<platform::LogEntry> entries = log.entries();
    // An assertion that stops the test, because front() on an empty vector is undefined.
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries.front().type, platform::LogType::error);
    EXPECT_TRUE(entries.front().message.starts_with(
        "text normalization unavailable: libtamsel_no_such_grammar_module.so"))
        << entries.front().message;
}

} // namespace
} // namespace tamsel::app
