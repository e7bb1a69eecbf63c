/*
 * Exercises the table of user rules, both directly through parse and through the span and sentence
 * normalizers that consult it. The table is shared by the whole process, so the tests run in a
 * fixture that empties it.
 */
#include "textnorm/src/itn/CustomRules.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "textnorm/src/itn/en/SpokenToWritten.h"

namespace textnorm::custom_rules {
namespace {

// Clearing on both sides keeps rules left by other code out of a test and this test's rules out of
// later ones.
class ItnCustomRules : public ::testing::Test {
protected:
    void SetUp() override { clear_rules(); }
    void TearDown() override { clear_rules(); }
};

TEST_F(ItnCustomRules, WholeTrimmedSpanMatchesInAnyCase) {
    add_rule("Hello World", "HW");
    EXPECT_EQ(parse("hello world"), "HW");
    EXPECT_EQ(parse("HELLO WORLD"), "HW");
    EXPECT_EQ(parse("  Hello World "), "HW");
    EXPECT_EQ(parse("hello world today"), std::nullopt);
    EXPECT_EQ(parse("hello"), std::nullopt);
}

// The lower-cased spoken form is the key, so the second rule replaces the first and two rules
// remain. Lower-casing covers letters beyond ASCII.
TEST_F(ItnCustomRules, SpokenFormsAreUniqueByLowerCase) {
    add_rule("ABC", "first");
    add_rule("abc", "second");
    add_rule("ÉCOLE", "school");
    EXPECT_EQ(rule_count(), 2u);
    EXPECT_EQ(parse("abc"), "second");
    EXPECT_EQ(parse("école"), "school");
}

// The span is trimmed before the lookup but the stored form is not, so neither text can equal the
// key.
TEST_F(ItnCustomRules, OuterSpacesOfASpokenFormAreKept) {
    add_rule(" padded ", "P");
    EXPECT_EQ(parse("padded"), std::nullopt);
    EXPECT_EQ(parse(" padded "), std::nullopt);
}

TEST_F(ItnCustomRules, RemovingAndClearing) {
    EXPECT_FALSE(remove_rule("anything"));
    add_rule("Tamsel", "T");
    add_rule("Voice", "V");
    EXPECT_TRUE(remove_rule("tAMSEL"));
    EXPECT_FALSE(remove_rule("tamsel"));
    EXPECT_EQ(rule_count(), 1u);
    clear_rules();
    clear_rules();
    EXPECT_EQ(rule_count(), 0u);
}

TEST_F(ItnCustomRules, EmptyWrittenFormIsASpanResultButNoSentenceRewrite) {
    add_rule("um", "");
    EXPECT_EQ(normalize_inner("um", false), "");
    // "um" stays in the sentence, and the words after it are still converted.
    EXPECT_EQ(normalize_sentence_inner("well um five dollars", 16, false, false), "well um $5");
}

TEST_F(ItnCustomRules, RulesComeBeforeEveryOtherClass) {
    add_rule("five dollars", "a fiver");
    EXPECT_EQ(normalize_inner("Five Dollars", false), "a fiver");
    EXPECT_EQ(normalize_sentence_inner("it costs five dollars", 16, false, false), "it costs a fiver");
}

TEST_F(ItnCustomRules, ConcurrentReadersAndWriters) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                // Thread and round numbers make each spoken form unique, so no thread can remove a
                // rule another is about to look up.
                const std::string spoken = "rule " + std::to_string(t) + " " + std::to_string(i);
                add_rule(spoken, "R");
                EXPECT_EQ(parse(spoken), "R");
                EXPECT_TRUE(remove_rule(spoken));
                (void)rule_count();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(rule_count(), 0u);
}

} // namespace
} // namespace textnorm::custom_rules
