// The entry point of every test executable. The whole run gets a private home, so no
// test reads or writes the real user's data, settings or logs, whatever CI sets.
#include <gtest/gtest.h>

#include "Platform/Foundation/Environment.h"
#include "Platform/Foundation/StandardDirectories.h"
#include "tests/Support/ScopedEnvironment.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Real model weights are the one thing kept between runs, in the user's cache unless CI says where.
    if (!platform::Environment::get(tamsel::testing::testModelCacheVariable)) {
        platform::Environment::set(tamsel::testing::testModelCacheVariable,
                                   (platform::StandardDirectories::caches() / "tamsel-voice" / "test-models").string());
    }
    tamsel::testing::IsolatedHome home;
    return RUN_ALL_TESTS();
}
