/*
 * Checks which vocabulary terms CanaryKeywordBooster detects in the audio and what it then does to
 * the transcript. The scripted models turn a list of classes into a signal, so a test decides
 * which pieces are heard in which frame. The booster gets that signal with a transcript and a
 * vocabulary, and returns the new text, the detected terms and the terms it applied. Since a
 * detection need not change the text, the last two lists can differ.
 */
#include "Sonqua/Vocabulary/CanaryKeywordBooster.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Vocabulary/CtcTokenizer.h"
#include "tests/Sonqua/Vocabulary/LetterRescorer.h"
#include "tests/Sonqua/Vocabulary/VocabularyOf.h"
#include "tests/Support/ScriptedCtcModelSet.h"
#include "tests/Support/ScriptedCtcModels.h"

namespace sonqua {

// Readable failures.
void PrintTo(const CanaryKeywordBooster::Result& result, std::ostream* out) {
    *out << "\"" << result.text << "\" detected";
    for (const auto& text : result.detected) {
        *out << " " << text;
    }
    *out << " applied";
    for (const auto& text : result.applied) {
        *out << " " << text;
    }
}

namespace {

using tamsel::testing::ScriptedCtcModels;
using tamsel::testing::vocabularyOf;
using Result = CanaryKeywordBooster::Result;

// The scripted models' pieces: "▁a" 0, "b" 1, "▁c" 2, "d" 3, "e" 4; 5 is the blank (silence).
constexpr int silence = 5;

// Hands the token ids to the term directly and leaves the optional fields in between empty. The
// ids must be classes of the scripted models for the term to be heard.
CustomVocabularyTerm canaryTerm(const std::string& text, std::vector<int> ids) {
    return CustomVocabularyTerm(text, std::nullopt, std::nullopt, std::nullopt, std::move(ids));
}

class CanaryKeywordBoosterTest : public ::testing::Test {
protected:
    static ScriptedCtcModels::Options sharpModels() {
        ScriptedCtcModels::Options options;
        options.logit = 30.0f;
        return options;
    }

    // Builds a new booster for each call, so a case can choose whether missed terms are inserted
    // while the thresholds stay the same.
    CanaryKeywordBooster booster(bool insertOnMiss) const {
        return CanaryKeywordBooster(CtcKeywordSpotter(tamsel::testing::ctcModels(models), models.blankId()),
                                    CtcTokenizer::load(tokenizerFolder.folder()), -20.0f, 0.6f, 0.97f,
                                    insertOnMiss, -20.0f);
    }

    // 12000 samples make exactly 10 frames, so a detection at frame f starts at f / 10 of the audio.
    std::vector<float> tenFrames(const std::vector<int>& classes) const {
        return models.signal(classes, 12000);
    }

    ScriptedCtcModels models{sharpModels()};
    tamsel::testing::LetterRescorerFactory tokenizerFolder;
};

TEST_F(CanaryKeywordBoosterTest, WhatGetsApplied) {
    const auto abba = canaryTerm("Abba", {0, 1});
    const auto cee = canaryTerm("Cee", {2});
    // The term starts at frame 5 of 10, half the audio. In a transcript of five words that is 0.5
    // * 5 = 2.5, rounded to 3, so an insertion goes after the third word.
    const std::vector<int> abbaAtHalf{silence, silence, silence, silence, silence, 0, 1};
    struct Case {
        const char* name;
        bool insertOnMiss;
        std::string transcript;
        std::vector<int> frames;
        std::vector<CustomVocabularyTerm> terms;
        Result expected;
    };
    // Applied lists only terms that changed the text: one that is already there, or has no place
    // to go, is detected but not applied. In the two-word case "Abba Cede" takes both "abbo" and
    // "cedi", which leaves nothing for "Abba". Repeated spaces are collapsed once a term is
    // detected; without a detection the transcript comes back untouched.
    const std::vector<Case> cases{
        {"present as a substring in any case",
         true,
         "we love  ABBAs songs",
         {0, 1},
         {abba},
         {"we love ABBAs songs", {"Abba"}, {}}},
        {"a window that reads as the term stays; the term is inserted at its time",
         true,
         "one two ab-ba four five",
         abbaAtHalf,
         {abba},
         {"one two ab-ba Abba four five", {"Abba"}, {"Abba"}}},
        {"the same without insertion",
         false,
         "one two ab-ba four five",
         abbaAtHalf,
         {abba},
         {"one two ab-ba four five", {"Abba"}, {}}},
        {"similar words are replaced",
         false,
         "one abbo three",
         {0, 1},
         {abba},
         {"one Abba three", {"Abba"}, {"Abba"}}},
        {"half the audio in five words: before the fourth",
         true,
         "one two three four five",
         abbaAtHalf,
         {abba},
         {"one two three Abba four five", {"Abba"}, {"Abba"}}},
        // 0.8 of two words rounds to the end.
        {"near the end: appended",
         true,
         "one two",
         {silence, silence, silence, silence, silence, silence, silence, silence, 2},
         {cee},
         {"one two Cee", {"Cee"}, {"Cee"}}},
        {"two-word terms go first",
         false,
         "I like abbo cedi songs",
         {0, 1, 2, 3},
         {abba, canaryTerm("Abba Cede", {0, 1, 2, 3})},
         {"I like Abba Cede songs", {"Abba", "Abba Cede"}, {"Abba Cede"}}},
        {"no detection: the transcript as given",
         true,
         "  one   two ",
         {silence},
         {abba},
         {"  one   two ", {}, {}}},
        {"nothing to insert into", true, "", {0, 1}, {abba}, {"", {"Abba"}, {}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(booster(c.insertOnMiss).boost(c.transcript, tenFrames(c.frames), vocabularyOf(c.terms)),
                  c.expected)
            << c.name;
    }
}

TEST_F(CanaryKeywordBoosterTest, OfTwoDetectionsOfATermTheBetterOneCounts) {
    // The place of the insertion tells which detection was used. One at frame 0 puts the term in
    // front of the first word, and one at frame 7 gives 0.7 * 5 = 3.5, which puts it before the
    // fifth.
    const auto abba = canaryTerm("Abba", {0, 1});
    // A weak detection at the start (its "b" frame is silent) and a clean one at 0.7 of the audio:
    // the clean one is inserted before the fifth word (3.5 rounds up).
    EXPECT_EQ(booster(true)
                  .boost("one two three four five",
                         tenFrames({0, silence, silence, silence, silence, silence, silence, 0, 1}),
                         vocabularyOf({abba}))
                  .text,
              "one two three four Abba five");
    // Two clean detections: the later one does not replace the first.
    EXPECT_EQ(booster(true)
                  .boost("one two three four five",
                         tenFrames({0, 1, silence, silence, silence, silence, silence, 0, 1}),
                         vocabularyOf({abba}))
                  .text,
              "Abba one two three four five");
}

} // namespace

} // namespace sonqua
