#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "Sonqua/Vocabulary/CtcModels.h"
#include "Sonqua/Vocabulary/CustomVocabularyContext.h"
#include "tests/Sonqua/Vocabulary/LetterRescorer.h"
#include "tests/Sonqua/Vocabulary/VocabularyOf.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/ScriptedCtcModelSet.h"
#include "tests/Support/ScriptedCtcModels.h"

namespace tamsel::testing {

// Audio in which the CTC keyword models hear a vocabulary term letter by letter, for recognizers
// that rescore what they heard: the scripted CTC pair works on the letter tokens (one 80 ms frame
// per letter, the word-boundary mark first), the term's tokenizer sits in the CTC models' default
// folder under a private home, and the recognizer's own frames are 80 ms too. A recognized token
// lies within the rescorer's reach of a word spoken from frame f when it starts at frame
// f + `tokenLag`.
class SpokenTermScene {
public:
    static constexpr std::size_t samplesPerFrame = ScriptedCtcModels::samplesPerFrame;
    static constexpr std::size_t tokenLag = 4;

    struct SpokenWord {
        std::string word;
        std::size_t frame = 0;
    };

    SpokenTermScene() : models_(letterModels()) {
        writeTokenizer(sonqua::CtcModels::defaultCacheDirectory(sonqua::CtcModelVariant::ctc110m),
                       LetterTokens::tokenizerJSON());
    }

    sonqua::CtcModels ctcModels() const { return tamsel::testing::ctcModels(models_); }
    const ScriptedCtcModels& models() const { return models_; }

    // The terms, each with the letter tokens of its lower-cased text.
    static sonqua::CustomVocabularyContext vocabulary(const std::vector<std::string>& terms) {
        std::vector<sonqua::CustomVocabularyTerm> list;
        for (const std::string& term : terms) {
            list.emplace_back(term, std::nullopt, std::nullopt, std::nullopt, LetterTokens::of(term));
        }
        return vocabularyOf(std::move(list));
    }

    // `sampleCount` samples of silence in which each word, in order of their frames, is spoken from
    // its frame on.
    std::vector<float> audio(const std::vector<SpokenWord>& words, std::size_t sampleCount) const {
        std::vector<int> classes;
        for (const SpokenWord& spoken : words) {
            classes.resize(std::max(classes.size(), spoken.frame), LetterTokens::blank);
            classes.resize(spoken.frame);
            for (const int id : LetterTokens::of(spoken.word)) {
                classes.push_back(id);
            }
        }
        return models_.signal(classes, sampleCount);
    }

private:
    static ScriptedCtcModels::Options letterModels() {
        ScriptedCtcModels::Options options;
        options.classes = LetterTokens::classes;
        options.logit = 30.0f;
        options.pieces = {"\u2581"};
        for (char letter = 'a'; letter <= 'z'; ++letter) {
            options.pieces.emplace_back(1, letter);
        }
        options.pieces.emplace_back("<unk>");
        return options;
    }

    IsolatedHome home_;
    ScriptedCtcModels models_;
};

} // namespace tamsel::testing
