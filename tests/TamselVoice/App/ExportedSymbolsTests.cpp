// The C entry points the app exports for callers that load it.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/Support/ChildProcess.h"
#include "tests/Support/DynamicSymbols.h"

namespace tamsel::app {
namespace {

TEST(ExportedSymbolsTests, TheAppExportsTheCentroidLinkage) {
    EXPECT_TRUE(tamsel::testing::definedDynamicSymbols(tamsel::testing::builtProgram(TAMSEL_VOICE_EXECUTABLE))
                    .contains("fastcluster_compute_centroid_linkage"));
}

TEST(ExportedSymbolsTests, TheAppExportsTheTextNormalizationFunctions) {
    const std::set<std::string> exported =
        tamsel::testing::definedDynamicSymbols(tamsel::testing::builtProgram(TAMSEL_VOICE_EXECUTABLE));
    for (const char* function :
         {"nemo_normalize", "nemo_normalize_sentence", "nemo_normalize_sentence_with_options",
          "nemo_tn_normalize", "nemo_tn_normalize_sentence", "nemo_tn_fst", "nemo_add_rule",
          "nemo_remove_rule", "nemo_clear_rules", "nemo_rule_count", "nemo_free_string", "nemo_version"}) {
        EXPECT_TRUE(exported.contains(function)) << function;
    }
}

} // namespace
} // namespace tamsel::app
