/*
 * Turns a list of terms into per-token bonuses and applies them when a token is chosen from
 * logits. rebuildVocabularyBias combines `vocabularyTerms_` with the tokenizer's pieces into
 * `vocabularyBias_`, first trying to load a stage that yields logits if only the arg-max one is
 * there. selectTokenLocked then compares the plain maximum with the boosted candidates and reports
 * a changed choice through traceBiasFlip. setCustomVocabulary and selectToken take `mutex_`; the
 * other methods here do not lock and count on a caller that holds it.
 */
#include <cstdio>
#include <filesystem>
#include <limits>

#include <fmt/format.h>

#include "Platform/Foundation/Environment.h"
#include "Platform/ML/MultiArrayCopy.h"
#include "Platform/ML/MultiArrayLayout.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronBiasFlipTrace.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronModelBundleLocator.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSwitches.h"
#include "Sonqua/ASR/Streaming/Multilingual/StreamingNemotronMultilingualAsrManager.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

// The custom vocabulary: building the bias and letting it steer each token choice.
namespace sonqua {

using platform::MultiArray;

namespace {

// The bonus of a term without a usable weight of its own.
constexpr float defaultBoost = 4.5f;

// Read once and kept for the life of the process, so changing the variable later has no effect.
bool traceEnabled() {
    static const bool enabled =
        NemotronMultilingualSwitches::biasLogEnabled(platform::Environment::get("SONQUA_BIAS_LOG"));
    return enabled;
}

// A flat index walks the values in order only if the strides match, as [3, 1] does for shape [2,
// 3].
bool isDenseRowMajor(const MultiArray& array) {
    return array.strides() == platform::MultiArrayLayout::denseStrides(array.shape());
}

} // namespace

void StreamingNemotronMultilingualAsrManager::setCustomVocabulary(std::vector<CustomVocabularyTerm> terms) {
    std::lock_guard lock(mutex_);
    // Stored even if no bias can be built now, so that a later rebuild can use the terms.
    vocabularyTerms_ = std::move(terms);
    rebuildVocabularyBias();
}

void StreamingNemotronMultilingualAsrManager::rebuildVocabularyBias() {
    if (vocabularyTerms_.empty() || !tokenizer_) {
        vocabularyBias_.reset();
        return;
    }
    // The arg-max stage returns a token id and no logits, so a bonus has nothing to act on.
    if (!decoderJointNoEncProj_ && decoderJointArgmax_ && !decoderJoint_ && !(decoder_ && joint_)) {
        // Reached only when the projected stage, the fused stage and the decoder and joint pair
        // are all unavailable, since any of these would give logits.
        loadLogitsStepDecoderForVocabulary();
        if (!decoderJoint_) {
            // Keeps a bias built earlier from staying active.
            vocabularyBias_.reset();
            logger_.error(
                "Custom vocabulary requires a logits-producing step decoder, but only the fused-argmax "
                "(decoder_joint_argmax) asset is loaded. Vocabulary biasing is DISABLED. Ship the "
                "decoder_joint_noencproj or decoder_joint asset to enable it.");
            return;
        }
    }
    std::size_t heavy = 0;
    // This count serves the warning only; the terms themselves go to the bias unchanged.
    for (const auto& term : vocabularyTerms_) {
        if (term.weight() && *term.weight() > NemotronVocabularyBias::maxTermWeight) {
            ++heavy;
        }
    }
    if (heavy > 0) {
        logger_.warning(
            fmt::format("Custom vocabulary: {} term(s) with weight > 6.0 use the 4.5 default instead (a "
                        "weight that large is a CTC rescoring value, not a per-token logit bonus)",
                        heavy));
    }
    std::map<std::int64_t, std::string> pieces;
    // Ids outside the configured vocabulary are left out: with a size of 100, id 99 stays and id
    // 100 goes.
    for (const auto& [id, piece] : tokenizer_->base().vocabulary()) {
        if (id >= 0 && id < config_.vocabSize) {
            pieces.emplace(id, piece);
        }
    }
    vocabularyBias_ = NemotronVocabularyBias::make(vocabularyTerms_, pieces, defaultBoost);
    // Null means that no term was usable, and selectTokenLocked then returns the plain maximum.
    if (!vocabularyBias_) {
        logger_.warning("Custom vocabulary: no usable terms after length/weight guards");
    } else if (!decoderJointNoEncProj_ && decoderJointArgmax_) {
        logger_.info("Custom vocabulary active: preferring the logits-producing step decoder over the "
                     "fused-argmax (decoder_joint_argmax) asset so emissions can be biased");
    }
}

void StreamingNemotronMultilingualAsrManager::loadLogitsStepDecoderForVocabulary() {
    // Only a recognizer that loaded its own folder can look there for the fused stage; a bound one
    // takes its stages from the shared set.
    if (decoderJoint_ || !modelDirectory_) {
        return;
    }
    const auto& folder = *modelDirectory_;
    if (!std::filesystem::exists(folder / "decoder_joint.mlmodelc") &&
        !std::filesystem::exists(folder / "decoder_joint.mlpackage")) {
        return;
    }
    // A failed load is logged and not thrown: `decoderJoint_` stays null, which is what the caller
    // tests.
    try {
        const auto bundle = NemotronModelBundleLocator::locate(folder, "decoder_joint.mlmodelc",
                                                               "decoder_joint.mlpackage", logger_);
        decoderJoint_ = platform::Model::load(bundle, mlConfiguration_);
    } catch (const std::exception& error) {
        logger_.warning("Custom vocabulary: failed to load decoder_joint from " + folder.string() + ": " +
                        error.what());
        return;
    }
    decoderJointPredictionOptions_ = makePredictionOptions(decoderJoint_.get());
    logger_.info("Loaded decoder_joint for custom vocabulary \u2014 the fused-argmax (B2) path exposes no "
                 "logits, so biased decoding uses B1");
}

std::int64_t StreamingNemotronMultilingualAsrManager::selectToken(const MultiArray& logits) {
    std::lock_guard lock(mutex_);
    // selectTokenLocked repeats neither check, yet it reads the data as floats and starts from
    // index 0, which an empty array does not have.
    if (logits.dataType() != platform::MultiArrayDataType::float32 || logits.count() == 0) {
        throw ASRError::processingFailed("Logits must be a non-empty float32 array");
    }
    return selectTokenLocked(logits);
}

std::int64_t StreamingNemotronMultilingualAsrManager::selectTokenLocked(const MultiArray& logits) {
    // Owns the copy made for other layouts and must live as long as `values` points into it.
    std::shared_ptr<MultiArray> dense;
    const float* values = nullptr;
    if (isDenseRowMajor(logits)) {
        values = logits.data<float>();
    } else {
        dense = platform::cloneMultiArray(logits);
        values = dense->data<float>();
    }
    const std::size_t count = logits.count();
    std::size_t argmax = 0;
    for (std::size_t i = 1; i < count; ++i) {
        // The strict comparison gives a tie to the lowest index: 1, 3, 3 picks index 1.
        if (values[i] > values[argmax]) {
            argmax = i;
        }
    }
    if (!vocabularyBias_) {
        return static_cast<std::int64_t>(argmax);
    }
    const auto& candidates = vocabularyBias_->candidates();
    std::size_t best = argmax;
    // The plain maximum enters without a boost. Against its 5.0, a logit of 1.0 with a boost of
    // 4.5 scores 5.5 and wins, while a boost of 4.0 only ties and loses.
    float bestScore = values[argmax];
    for (const auto& candidate : candidates) {
        if (candidate.tokenId < 0 || static_cast<std::uint64_t>(candidate.tokenId) >= count) {
            continue;
        }
        const auto id = static_cast<std::size_t>(candidate.tokenId);
        const float score = values[id] + candidate.boost;
        if (score > bestScore) {
            best = id;
            bestScore = score;
        }
    }
    if (best != argmax) {
        traceBiasFlip(static_cast<std::int64_t>(argmax), static_cast<std::int64_t>(best), values[argmax],
                      values[best]);
    }
    return static_cast<std::int64_t>(best);
}

// Both figures are raw logits without the boost, so the picked one may be the lower of the two.
void StreamingNemotronMultilingualAsrManager::traceBiasFlip(std::int64_t plain, std::int64_t picked,
                                                            float plainLogit, float pickedLogit) const {
    if (!traceEnabled()) {
        return;
    }
    const std::string line =
        biasFlipTraceLine(tokenizer_.get(), config_.blankIdx, plain, picked, plainLogit, pickedLogit);
    std::fputs(line.c_str(), stderr);
}

} // namespace sonqua
