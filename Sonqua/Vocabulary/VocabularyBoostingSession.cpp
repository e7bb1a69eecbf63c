/*
 * Prepares a vocabulary once and then corrects recognized texts against it, one utterance's audio
 * at a time. The constructor fills in missing CTC token ids and hands the resulting term list to
 * the rescorer, so later passes work on the filtered terms and not on the caller's. Each rescore
 * sends the samples through the keyword spotter, whose log probabilities feed one rescoring pass
 * and whose detections are reported beside the result. Rescoring changes no member, and an empty
 * optional tells the caller to keep its text.
 */
#include "Sonqua/Vocabulary/VocabularyBoostingSession.h"

#include <algorithm>
#include <exception>
#include <unordered_set>

#include <fmt/format.h>

#include "Sonqua/Shared/Recognition/ASRResult.h"
#include "Sonqua/Vocabulary/CtcModels.h"
#include "Sonqua/Vocabulary/CtcTokenizer.h"

namespace sonqua {

namespace {

constexpr double sessionMarginSeconds = 0.5;

// Works on a copy, so the caller's vocabulary keeps its terms. The tokenizer is loaded here only
// if at least one term lacks ids; an empty vocabulary has none missing and goes straight to the
// warning below.
CustomVocabularyContext sessionVocabulary(const CustomVocabularyContext& vocabulary,
                                          const std::filesystem::path& directory, const AppLogger& logger) {
    CustomVocabularyContext result = vocabulary;
    // An id list that is present but empty counts as missing, just like no list at all.
    const bool missingIds = std::ranges::any_of(vocabulary.terms, [](const CustomVocabularyTerm& term) {
        return !term.ctcTokenIds() || term.ctcTokenIds()->empty();
    });
    if (missingIds) {
        const std::shared_ptr<CtcTokenizer> tokenizer = CtcTokenizer::load(directory);
        CustomVocabularyContext::TokenizingResult tokenized = vocabulary.tokenizingMissingCtcTokens(
            [&](const std::string& text) { return tokenizer->encode(text); });
        logger.info(
            fmt::format("Tokenized {} vocabulary term(s) with the CTC tokenizer", tokenized.tokenized));
        for (const std::string& dropped : tokenized.dropped) {
            logger.warning(fmt::format("Vocabulary term '{}' produced no CTC tokens; dropped", dropped));
        }
        result = std::move(tokenized.context);
    }
    // Having no terms is not an error: the warning is logged and the session is still built.
    if (result.terms.empty()) {
        logger.warning("Vocabulary boosting configured with no usable terms; rescoring will be a no-op");
    }
    return result;
}

} // namespace

// Members are initialized in the order the class declares them, and the initializers rely on it:
// sessionVocabulary logs through logger_, the rescorer takes copies of spotter_ and vocabulary_,
// and the size-dependent thresholds count the terms that are left. With 12 terms of which 2 encode
// to nothing, rescorerConfig is asked for 10. Moving a declaration in the header could make one of
// these read an unconstructed member.
VocabularyBoostingSession::VocabularyBoostingSession(const CustomVocabularyContext& vocabulary,
                                                     const CtcModels& ctcModels,
                                                     std::optional<VocabularyRescorerConfig> config)
    : logger_("VocabBoosting"),
      vocabulary_(
          sessionVocabulary(vocabulary, CtcModels::defaultCacheDirectory(ctcModels.variant), logger_)),
      // The blank is the class after the last vocabulary token.
      spotter_(ctcModels, static_cast<int>(ctcModels.vocabulary.size())),
      rescorer_(VocabularyRescorer::create(spotter_, vocabulary_,
                                           config.value_or(VocabularyRescorerConfig::defaultConfig()),
                                           CtcModels::defaultCacheDirectory(ctcModels.variant))),
      vocabSizeConfig_(ContextBiasingConstants::rescorerConfig(static_cast<int>(vocabulary_.terms.size()))) {}

float VocabularyBoostingSession::rescoringMinSimilarity() const {
    // With 0.5 in the vocabulary and 0.6 for its size the pass uses 0.6; a vocabulary value can
    // raise the size-based floor but not lower it.
    return std::max(vocabulary_.minSimilarity, vocabSizeConfig_.minSimilarity);
}

std::optional<RescoreOutput>
VocabularyBoostingSession::rescore(const std::string& text, const std::vector<TokenTiming>& tokenTimings,
                                   const std::vector<float>& audioSamples) const {
    if (tokenTimings.empty() || audioSamples.empty()) {
        return std::nullopt;
    }
    CtcKeywordSpotter::SpotKeywordsResult spotted;
    // A spotter exception becomes a warning and an empty result, so a failed CTC run costs the
    // caller the correction but not the recognized text.
    try {
        spotted = spotter_.spotKeywordsWithLogProbs(audioSamples, vocabulary_, std::nullopt);
    } catch (const std::exception& error) {
        logger_.warning(std::string("Vocabulary rescoring failed: ") + error.what());
        return std::nullopt;
    }
    if (spotted.logProbs.empty()) {
        logger_.debug("Vocabulary rescoring skipped: no log probs from CTC");
        return std::nullopt;
    }
    const std::vector<RescorerWordTiming> words = RescorerWordTimings::buildWordTimings(tokenTimings);
    // Both passes get the same arguments, and the null pointer means that no candidate evidence is
    // collected. The frame duration must come from the same spotter result as the log
    // probabilities, since it ties their frames to the word times.
    RescoreOutput output =
        rescorer_.useBKTree()
            ? rescorer_.rescoreWithConstrainedCTCWordCentric(
                  text, words, spotted.logProbs, spotted.frameDuration, vocabSizeConfig_.cbw,
                  sessionMarginSeconds, rescoringMinSimilarity(), nullptr)
            : rescorer_.rescoreWithConstrainedCTCTermCentric(
                  text, words, spotted.logProbs, spotted.frameDuration, vocabSizeConfig_.cbw,
                  sessionMarginSeconds, rescoringMinSimilarity(), nullptr);
    // Taken before the branches because detected terms are reported whether or not a word was
    // replaced.
    std::vector<std::string> detected = detectedTermTexts(spotted.detections);
    if (output.wasModified) {
        logger_.info(
            fmt::format("Vocabulary rescoring applied {} replacement(s)", output.replacements.size()));
        for (const RescoringResult& replacement : output.replacements) {
            if (replacement.shouldReplace) {
                logger_.debug(fmt::format("  '{}' \u2192 '{}'", replacement.originalWord,
                                          replacement.replacementWord.value_or("")));
            }
        }
        output.detectedTerms = std::move(detected);
        return output;
    }
    // A term was heard but nothing was replaced. The caller's own text is returned here instead of
    // output.text, which the rescorer rebuilds from words and which could differ in spacing.
    if (!detected.empty()) {
        return RescoreOutput{.text = text,
                             .replacements = std::move(output.replacements),
                             .wasModified = false,
                             .detectedTerms = std::move(detected)};
    }
    return std::nullopt;
}

std::vector<std::string> VocabularyBoostingSession::detectedTermTexts(
    const std::vector<CtcKeywordSpotter::KeywordDetection>& detections) {
    // Sorts pointers so that the detections are not copied; they point into the argument, which
    // outlives this vector. The stable sort keeps detections with equal start times in the order
    // they came.
    std::vector<const CtcKeywordSpotter::KeywordDetection*> byStart;
    for (const CtcKeywordSpotter::KeywordDetection& detection : detections) {
        byStart.push_back(&detection);
    }
    std::ranges::stable_sort(byStart,
                             [](const auto* a, const auto* b) { return a->startTime < b->startTime; });
    std::vector<std::string> texts;
    std::unordered_set<std::string> seen;
    for (const CtcKeywordSpotter::KeywordDetection* detection : byStart) {
        // The lower-cased text is only the key for spotting repeats, while the list keeps the
        // spelling of the earliest detection. "Acme" at 1.0 s and "ACME" at 2.5 s give the single
        // entry "Acme".
        if (seen.insert(detection->term.textLowercased()).second) {
            texts.push_back(detection->term.text());
        }
    }
    return texts;
}

const VocabularyRescorerConfig& VocabularyBoostingSession::itnDefaultConfig() {
    static const VocabularyRescorerConfig preset(ContextBiasingConstants::defaultUseAdaptiveThresholds,
                                                 ContextBiasingConstants::defaultReferenceTokenCount,
                                                 ContextBiasingConstants::defaultShortTermCbwTaperPivot(),
                                                 ContextBiasingConstants::defaultShortTermCbwTaperExponent(),
                                                 0.3f, 0.5f,
                                                 ContextBiasingConstants::defaultSpotterRescueEnabled());
    return preset;
}

} // namespace sonqua
