#include <gtest/gtest.h>

#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace {

// The desktop tests start shell and Python children with their private display and bus; those read the
// last value of a variable the environment holds twice.
TEST(ProcessSpawnTest, AGivenVariableReplacesTheTestsOwnAndTheRestPassThrough) {
    tamsel::testing::ScopedEnvironment environment;
    environment.set("SPAWN_TEST_REPLACED", "the test's");
    environment.set("SPAWN_TEST_KEPT", "kept");
    const tamsel::testing::TemporaryDirectory directory;
    const std::filesystem::path output = directory.path() / "seen";
    tamsel::testing::SpawnOptions options;
    options.environment = {"SPAWN_TEST_REPLACED=given"};

    ASSERT_TRUE(tamsel::testing::runToSuccess(
        {"sh", "-c", "printf '%s %s' \"$SPAWN_TEST_REPLACED\" \"$SPAWN_TEST_KEPT\" > \"$0\"",
         output.string()},
        options));

    EXPECT_EQ(tamsel::testing::readFile(output), "given kept");
}

} // namespace
