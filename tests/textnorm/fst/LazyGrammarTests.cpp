/*
 * Checks that a lazily loaded grammar is loaded once for concurrent callers and that a missing one
 * ends the process.
 */
#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "textnorm/src/fst/LazyGrammar.h"

namespace textnorm::fst {
namespace {

TEST(LazyGrammar, ConcurrentFirstCallersShareOneLoad) {
    static LazyGrammar grammar("ties.fst");
    constexpr int threadCount = 8;
    // The latch holds the threads until all eight have arrived, so that their first get() calls
    // overlap.
    std::latch start(threadCount);
    std::vector<const Grammar*> seen(threadCount, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            // Each thread writes only its own slot, so the vector needs no lock.
            seen[t] = &grammar.get();
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const Grammar* loaded : seen) {
        EXPECT_EQ(loaded, seen[0]);
    }
    EXPECT_GT(seen[0]->stateCount(), 0);
}

using LazyGrammarDeathTest = ::testing::Test;

TEST_F(LazyGrammarDeathTest, AMissingGrammarEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static LazyGrammar missing("xx_classify.fst");
    // get() runs in the death test's child process.
    EXPECT_DEATH(missing.get(), "bundled grammar xx_classify.fst is missing");
}

} // namespace
} // namespace textnorm::fst
