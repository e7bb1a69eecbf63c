// The C entry points the command-line tool exports for callers that load it.
#include <gtest/gtest.h>

#include "tests/Support/ChildProcess.h"
#include "tests/Support/DynamicSymbols.h"

namespace tamsel::cli {
namespace {

TEST(ExportedSymbolsTests, TheToolExportsTheCentroidLinkage) {
    EXPECT_TRUE(tamsel::testing::definedDynamicSymbols(tamsel::testing::builtProgram(TAMSEL_EXECUTABLE))
                    .contains("fastcluster_compute_centroid_linkage"));
}

} // namespace
} // namespace tamsel::cli
