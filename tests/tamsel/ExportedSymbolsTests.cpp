// What the command-line tool exports for callers that load it, and what it keeps to itself.
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Support/ChildProcess.h"
#include "tests/Support/DynamicSymbols.h"

namespace tamsel::cli {
namespace {

TEST(ExportedSymbolsTests, TheToolExportsTheCentroidLinkage) {
    EXPECT_TRUE(tamsel::testing::definedDynamicSymbols(tamsel::testing::builtProgram(TAMSEL_EXECUTABLE))
                    .contains("fastcluster_compute_centroid_linkage"));
}

// Its copies of ICU and SQLite stay its own: a module it opens that links the shared ICU calls that one,
// never half into the tool's copy, whose caches and data are apart from it.
TEST(ExportedSymbolsTests, TheToolExportsNoIcuOrSqliteFunction) {
    // SQLite's C functions, and ICU's, which carry its version as a suffix (u_strlen_72).
    const std::regex libraryFunction(R"(^(sqlite3_.*|u[a-z0-9]*_\w+_[0-9]+)$)");
    std::vector<std::string> exported;
    for (const std::string& symbol :
         tamsel::testing::definedDynamicSymbols(tamsel::testing::builtProgram(TAMSEL_EXECUTABLE))) {
        if (std::regex_match(symbol, libraryFunction)) {
            exported.push_back(symbol);
        }
    }
    EXPECT_TRUE(exported.empty()) << exported.size() << " such as " << exported.front();
}

} // namespace
} // namespace tamsel::cli
