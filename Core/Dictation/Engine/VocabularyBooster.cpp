/*
 * Rewrites recognized text towards the user's vocabulary by looking for evidence of its terms in
 * the audio. Construction turns the entries into tokenized terms and builds a rescorer from them,
 * a keyword spotter and the models' cache directory. rescore() then computes log probabilities for
 * the samples and lets the rescorer weigh the terms against the recognized tokens and their times.
 * It returns text only when something was changed, so an empty result tells the caller to keep
 * what it has.
 */
#include "Core/Dictation/Engine/VocabularyBooster.h"

#include <filesystem>
#include <utility>

#include "Sonqua/Vocabulary/ContextBiasingConstants.h"
#include "Sonqua/Vocabulary/CtcKeywordSpotter.h"
#include "Sonqua/Vocabulary/CtcTokenizer.h"
#include "Sonqua/Vocabulary/CustomVocabularyContext.h"
#include "Sonqua/Vocabulary/CustomVocabularyTerm.h"

namespace tamsel {
namespace {

namespace fs = std::filesystem;

// Margin around a word's time span, in seconds, in which the term's evidence is looked for.
constexpr double boosterMarginSeconds = 0.5;

// One term per entry whose term the tokenizer can encode, the spoken form as its alias.
std::vector<sonqua::CustomVocabularyTerm> boosterTerms(const std::vector<VocabularyEntry>& entries,
                                                       const sonqua::CtcTokenizer& tokenizer) {
    std::vector<sonqua::CustomVocabularyTerm> terms;
    for (const VocabularyEntry& entry : entries) {
        std::vector<int> ids = tokenizer.encode(entry.term);
        // An entry the tokenizer has no tokens for could not be looked for in the audio, so it is
        // left out and the others still work.
        if (ids.empty()) {
            continue;
        }
        // Stays empty, rather than an empty list, for an entry without a spoken form.
        std::optional<std::vector<std::string>> aliases;
        if (entry.spoken) {
            aliases = std::vector<std::string>{*entry.spoken};
        }
        terms.emplace_back(entry.term, std::nullopt, std::move(aliases), std::nullopt, std::move(ids));
    }
    return terms;
}

sonqua::VocabularyRescorer boosterRescorer(const std::vector<VocabularyEntry>& entries,
                                           const sonqua::CtcModels& models) {
    // Derived from the model variant, and used for both the tokenizer and the rescorer, so that
    // the two read files of the same model.
    const fs::path directory = sonqua::CtcModels::defaultCacheDirectory(models.variant);
    const auto tokenizer = sonqua::CtcTokenizer::load(directory);
    sonqua::CustomVocabularyContext vocabulary(boosterTerms(entries, *tokenizer), 0.5f, -12.0f,
                                               VocabularyBooster::minSimilarity, 0.54f, 3);
    sonqua::CtcKeywordSpotter spotter(models, static_cast<int>(models.vocabulary.size()));
    using Constants = sonqua::ContextBiasingConstants;
    sonqua::VocabularyRescorer::Config config(true, 3, Constants::defaultShortTermCbwTaperPivot(),
                                              Constants::defaultShortTermCbwTaperExponent(),
                                              Constants::defaultSpotterRescueMinSimilarity(),
                                              Constants::defaultSpotterRescueMultiWordMinSimilarity(), false);
    return sonqua::VocabularyRescorer::create(std::move(spotter), std::move(vocabulary), config, directory);
}

} // namespace

VocabularyBoosterError VocabularyBoosterError::unexpectedModel() {
    return VocabularyBoosterError("The vocabulary boosting model has unexpected inputs or outputs.");
}

VocabularyBooster::VocabularyBooster(const std::vector<VocabularyEntry>& entries, sonqua::CtcModels models)
    : models_(std::move(models)), rescorer_(boosterRescorer(entries, models_)) {}

std::optional<std::string> VocabularyBooster::rescore(const std::string& text,
                                                      const std::vector<sonqua::TokenTiming>& tokenTimings,
                                                      std::span<const float> samples) const {
    // Without token times or samples there is nothing to match terms against, so the model is not
    // run.
    if (tokenTimings.empty() || samples.empty()) {
        return std::nullopt;
    }
    const LogProbs matrix = logProbs(samples);
    // No frames means no evidence, and the text stands.
    if (matrix.frames.empty()) {
        return std::nullopt;
    }
    sonqua::VocabularyRescorer::RescoreOutput output = rescorer_.ctcTokenRescore(
        text, tokenTimings, matrix.frames, matrix.frameDuration, cbw, boosterMarginSeconds, minSimilarity);
    if (!output.wasModified) {
        return std::nullopt;
    }
    // The explicit move avoids a copy, since a member of a local is not moved from by a plain
    // return.
    return std::move(output.text);
}

} // namespace tamsel
