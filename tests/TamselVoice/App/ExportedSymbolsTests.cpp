// The C entry points the app exports for callers that load it.
#include <gtest/gtest.h>

#include "tests/Support/ChildProcess.h"
#include "tests/Support/DynamicSymbols.h"

namespace tamsel::app {
namespace {

TEST(ExportedSymbolsTests, TheAppExportsTheCentroidLinkage) {
    EXPECT_TRUE(tamsel::testing::definedDynamicSymbols(tamsel::testing::builtProgram(TAMSEL_VOICE_EXECUTABLE))
                    .contains("fastcluster_compute_centroid_linkage"));
}

} // namespace
} // namespace tamsel::app
