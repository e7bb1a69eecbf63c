#include <gtest/gtest.h>

#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/textnorm/fst/TestGrammars.h"
#include "textnorm/src/fst/openfst/Engine.h"

namespace textnorm::fst {
namespace {

using testing::testGrammar;

struct ApplyCase {
    const char* grammar;
    std::string text;
    std::optional<std::string> expected;
};

TEST(Engine, AppliesTheBestPath) {
    const std::vector<ApplyCase> cases = {
        // Equal totals in two final states: the lower-numbered one wins, although its
        // path is not the first transition of the start state.
        {"ties.fst", "a", "x"},
        // Equal ways into one state: the first relaxed stays, not the smaller label.
        {"ties.fst", "b", "q"},
        {"ties.fst", "ab", std::nullopt},
        {"edge_cases.fst", "", "e"},
        // An empty output is the same as no path.
        {"edge_cases.fst", "c", std::nullopt},
        {"edge_cases.fst", "z", std::nullopt},
        {"edge_cases.fst", "d", "\xEF\xBF\xBDx"},
        // A loop that writes at no cost is not taken; a negative one has no cheapest path.
        {"edge_cases.fst", "g", "a"},
        {"edge_cases.fst", "f", std::nullopt},
        {"en_classify.fst", "5", "tokens { cardinal { integer: \"5\" } } "},
        {"en_classify.fst", "", std::nullopt},
        {"en_postprocess.fst", "two cats", "two kittens"},
    };
    for (const ApplyCase& c : cases) {
        EXPECT_EQ(engine::apply(testGrammar(c.grammar), c.text), c.expected)
            << c.grammar << " on \"" << c.text << '"';
    }
}

TEST(Engine, ConcurrentAppliesOfOneGrammarMatchALoneApply) {
    const Grammar& classify = testGrammar("en_classify.fst");
    const std::vector<std::string> texts = {"we have 2 cats (and $5).", "abc", "Rejected", "$3 ~ x"};
    std::vector<std::optional<std::string>> expected;
    for (const std::string& text : texts) {
        expected.push_back(engine::apply(classify, text));
    }
    ASSERT_TRUE(expected[0].has_value());

    constexpr int threadCount = 8;
    std::latch start(threadCount);
    std::vector<int> mismatches(threadCount, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int round = 0; round < 50; ++round) {
                for (std::size_t i = 0; i < texts.size(); ++i) {
                    mismatches[t] += engine::apply(classify, texts[i]) != expected[i];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < threadCount; ++t) {
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    }
}

} // namespace
} // namespace textnorm::fst
