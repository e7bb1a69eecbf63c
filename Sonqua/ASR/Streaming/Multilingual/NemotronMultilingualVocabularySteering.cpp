/*
 * Chooses tokens from logits with a bonus for custom vocabulary terms. Rebuilding turns the stored
 * terms into a bias; each choice takes the plain maximum first and then lets the bias's current
 * candidates outbid it. Choosing does not advance the term matches, so the caller has to report
 * tokens through observe and clear the progress with resetMatchState. Without a bias the plain
 * pick stands.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualVocabularySteering.h"

#include <cstdio>
#include <map>
#include <string>

#include <fmt/format.h>

#include "Platform/Foundation/Environment.h"
#include "Platform/ML/MultiArrayCopy.h"
#include "Platform/ML/MultiArrayLayout.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronBiasFlipTrace.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSwitches.h"

namespace sonqua {

using platform::MultiArray;

namespace {

// The bonus of a term without a usable weight of its own.
constexpr float unweightedTermBoost = 4.5f;

bool biasTraceEnabled() {
    // Read once, at the first flip to be traced, so a later change of the variable has no effect
    // in this process.
    static const bool enabled =
        NemotronMultilingualSwitches::biasLogEnabled(platform::Environment::get("SONQUA_BIAS_LOG"));
    return enabled;
}

bool isDenseRowMajor(const MultiArray& array) {
    return array.strides() == platform::MultiArrayLayout::denseStrides(array.shape());
}

// The candidate that beats the plain pick by its bonus, or the plain pick.
template <class Score>
std::size_t boostedPick(NemotronVocabularyBias& bias, std::size_t plain, std::size_t count, Score score) {
    // The plain pick starts with its bare score, and gains its own bonus only if it is a candidate
    // as well. With the plain pick at 5.0, a candidate at 2.0 with a bonus of 4.5 reaches 6.5 and
    // wins; at 0.5 it only ties, and the strict comparison keeps the plain pick. Between tied
    // candidates the one visited first stays.
    std::size_t best = plain;
    float bestScore = score(plain);
    for (const auto& candidate : bias.candidates()) {
        // An id outside the scores is skipped, as reading its score would go past the end of the
        // row.
        if (candidate.tokenId < 0 || static_cast<std::uint64_t>(candidate.tokenId) >= count) {
            continue;
        }
        const auto id = static_cast<std::size_t>(candidate.tokenId);
        const float boosted = score(id) + candidate.boost;
        if (boosted > bestScore) {
            best = id;
            bestScore = boosted;
        }
    }
    return best;
}

} // namespace

void NemotronMultilingualVocabularySteering::setTokenizer(
    std::shared_ptr<const NemotronMultilingualTokenizer> tokenizer, std::int64_t blankIdx) {
    // These serve the traces alone; rebuild takes its tokenizer as an argument and does not touch
    // them.
    tokenizer_ = std::move(tokenizer);
    blankIdx_ = blankIdx;
}

void NemotronMultilingualVocabularySteering::rebuild(const NemotronMultilingualTokenizer& tokenizer,
                                                     std::int64_t vocabSize, bool preferringLogitsStage,
                                                     const AppLogger& logger) {
    // The count is only for the warning. The terms go to the bias with their weights unchanged,
    // and a weight equal to the limit is not counted.
    std::size_t heavy = 0;
    for (const auto& term : terms_) {
        if (term.weight() && *term.weight() > NemotronVocabularyBias::maxTermWeight) {
            ++heavy;
        }
    }
    if (heavy > 0) {
        logger.warning(
            fmt::format("Custom vocabulary: {} term(s) with weight > 6.0 use the 4.5 default instead (a "
                        "weight that large is a CTC rescoring value, not a per-token logit bonus)",
                        heavy));
    }
    // Only pieces the model can score are offered: with a vocabSize of 100, ids 0 to 99 are kept
    // and 100 is left out.
    std::map<std::int64_t, std::string> pieces;
    for (const auto& [id, piece] : tokenizer.base().vocabulary()) {
        if (id >= 0 && id < vocabSize) {
            pieces.emplace(id, piece);
        }
    }
    // Replaces the former bias together with its match progress. New terms set through setTerms
    // take effect only here. A null result means that no term was usable, and choices are then
    // plain.
    bias_ = NemotronVocabularyBias::make(terms_, pieces, unweightedTermBoost);
    if (!bias_) {
        logger.warning("Custom vocabulary: no usable terms after length/weight guards");
    } else if (preferringLogitsStage) {
        logger.info("Custom vocabulary active: preferring the logits-producing step decoder over the "
                    "fused-argmax (decoder_joint_argmax) asset so emissions can be biased");
    }
}

std::int64_t NemotronMultilingualVocabularySteering::select(const MultiArray& logits) const {
    // Declared outside the branch because values points into this copy and is read until the end
    // of the method.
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
    // The strict comparison keeps the lowest id among equal maxima: scores 1, 3, 3 choose id 1.
    for (std::size_t i = 1; i < count; ++i) {
        if (values[i] > values[argmax]) {
            argmax = i;
        }
    }
    if (!bias_) {
        return static_cast<std::int64_t>(argmax);
    }
    const std::size_t best =
        boostedPick(*bias_, argmax, count, [values](std::size_t id) { return values[id]; });
    // The traced logits are the bare ones, without the bonus, so the picked token normally shows
    // the lower value of the two.
    if (best != argmax) {
        traceFlip(static_cast<std::int64_t>(argmax), static_cast<std::int64_t>(best), values[argmax],
                  values[best]);
    }
    return static_cast<std::int64_t>(best);
}

std::size_t NemotronMultilingualVocabularySteering::selectInRow(const NemotronBatchedJointScores& scores,
                                                                std::size_t row, std::size_t blank) const {
    const std::size_t plain = scores.argmax(row, blank);
    if (!bias_) {
        return plain;
    }
    // The candidates are the same for every row until observe or a reset changes the match, so
    // rows that follow an emission need it reported first.
    const std::size_t best =
        boostedPick(*bias_, plain, scores.count(), [&](std::size_t id) { return scores.at(row, id); });
    if (best != plain) {
        traceFlip(static_cast<std::int64_t>(plain), static_cast<std::int64_t>(best), scores.at(row, plain),
                  scores.at(row, best));
    }
    return best;
}

void NemotronMultilingualVocabularySteering::observe(std::int64_t tokenId) {
    if (bias_) {
        bias_->observe(tokenId);
    }
}

// Unlike clearBias this keeps the bias, so the terms go on steering the next choices.
void NemotronMultilingualVocabularySteering::resetMatchState() {
    if (bias_) {
        bias_->resetMatchState();
    }
}

void NemotronMultilingualVocabularySteering::traceFlip(std::int64_t plain, std::int64_t picked,
                                                       float plainLogit, float pickedLogit) const {
    // Tested before the line is built, so a flip costs no formatting while tracing is off.
    if (!biasTraceEnabled()) {
        return;
    }
    const std::string line =
        biasFlipTraceLine(tokenizer_.get(), blankIdx_, plain, picked, plainLogit, pickedLogit);
    std::fputs(line.c_str(), stderr);
}

} // namespace sonqua
