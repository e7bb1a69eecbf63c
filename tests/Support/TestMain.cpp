// The entry point of every test executable. The whole run gets a private home, so no
// test reads or writes the real user's data, settings or logs, whatever CI sets.
#include <gtest/gtest.h>

#include "tests/Support/ScopedEnvironment.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    tamsel::testing::IsolatedHome home;
    return RUN_ALL_TESTS();
}
