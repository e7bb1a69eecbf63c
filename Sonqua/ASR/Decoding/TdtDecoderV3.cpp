/*
 * Turns one encoder output into tokens with frames, durations and confidences by a greedy loop.
 * Each pass takes the cached projection, asks the joint network for a decision at frame t, skips
 * over blanks, then records the token and feeds it to get the next projection. The duration moves
 * t, and a per-frame symbol limit and a token cap bound the work. The last window also flushes its
 * final frames with the filters off. The caller's TdtDecoderState supplies the start frame, last
 * token and projection and receives the new ones, so windows of one stream must be decoded in
 * order.
 */
#include "Sonqua/ASR/Decoding/TdtDecoderV3.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Platform/Foundation/CancellationError.h"
#include "Sonqua/ASR/Decoding/TdtDecodingSteps.h"
#include "Sonqua/ASR/Decoding/TdtDurationMapping.h"
#include "Sonqua/Shared/ASRConstants.h"
#include "Sonqua/Shared/ML/MultiArrayExtensions.h"
#include "Sonqua/Shared/Recognition/PieceText.h"
#include "Sonqua/Shared/TokenLanguageFilter.h"

namespace sonqua {

using platform::Model;
using platform::MultiArray;

namespace {

// A NaN or infinity counts as 0, since one such value would spoil the running score sum.
float clampedProbability(float probability) {
    return std::isfinite(probability) ? std::clamp(probability, 0.0f, 1.0f) : 0.0f;
}

void checkCancellation(const std::stop_token& stopToken) {
    if (stopToken.stop_requested()) {
        throw platform::CancellationError();
    }
}

const std::unordered_set<int>& defaultPunctuationIds() {
    // Built once on first use and then shared by reference, so later calls cost no set
    // construction.
    static const std::unordered_set<int> ids(ASRConstants::punctuationTokens.begin(),
                                             ASRConstants::punctuationTokens.end());
    return ids;
}

// Where decoding starts: the override, else the caller's context adjustment on a state that
// carries no time jump, else the carried jump plus the adjustment (frame 25, the standard
// overlap, when both are 0).
std::int64_t startFrame(const TdtDecoderState& state, const TdtDecodingOptions& options) {
    if (options.initialTimeIndexOverride) {
        return *options.initialTimeIndexOverride;
    }
    if (!state.timeJump) {
        return options.contextFrameAdjustment;
    }
    if (*state.timeJump == 0 && options.contextFrameAdjustment == 0) {
        return ASRConstants::standardOverlapFrames;
    }
    // A jump of 2 with adjustment 0 starts at frame 2; a jump of -8 with adjustment 5 gives -3,
    // which is raised to 0.
    return std::max<std::int64_t>(0, *state.timeJump + options.contextFrameAdjustment);
}

// The most tokens one call records over `frames` encoder frames. The configured cap is set for the 15 s
// window; a longer pass, which only a graph whose time axis is dynamic takes, may record as many per frame,
// so that a 25 s dictation does not lose its last words to a cap its fast speech reached.
std::int64_t tokenCap(int maxTokensPerChunk, std::int64_t frames) {
    const std::int64_t windowFrames = ASRConstants::calculateEncoderFrames(ASRConstants::maxModelSamples);
    if (frames <= windowFrames) {
        return maxTokensPerChunk;
    }
    // Division rounding up. If the window had 200 frames, a cap of 150 over 301 frames would give
    // (45150 + 199) / 200 = 226.
    return (static_cast<std::int64_t>(maxTokensPerChunk) * frames + windowFrames - 1) / windowFrames;
}

// Whether a piece, marks removed, is empty or in the script.
bool fitsScript(const std::string& piece, Script script) {
    // A piece made only of boundary marks leaves an empty text and passes, so the filters do not
    // replace it.
    const std::string text = PieceText::removingWordBoundaries(piece);
    return text.empty() || TokenLanguageFilter::matches(text, script);
}

} // namespace

TdtDecoderV3::TdtDecoderV3(ASRConfig config, TdtModelInference modelInference)
    : logger_("TDT"), config_(std::move(config)), modelInference_(std::move(modelInference)) {}

TdtHypothesis TdtDecoderV3::decodeWithTimings(const std::shared_ptr<MultiArray>& encoderOutput,
                                              std::int64_t encoderSequenceLength,
                                              std::int64_t actualAudioFrames, const Model& decoderModel,
                                              const Model& jointModel, TdtDecoderState& decoderState,
                                              const TdtDecodingOptions& options, const Vocabulary* vocabulary,
                                              const std::unordered_set<int>* punctuationTokenIds,
                                              std::stop_token stopToken) const {
    // Returned for fewer than 2 encoder frames or a start at or past the valid frames. The
    // caller's state, time jump included, is then left as it came in.
    TdtHypothesis empty;
    empty.decState = decoderState;
    if (encoderSequenceLength < 2) {
        return empty;
    }

    const TdtConfig& tdt = config_.tdtConfig;
    const int blankId = tdt.blankId;
    const EncoderFrameView frames(encoderOutput, encoderSequenceLength, config_.encoderHiddenSize);
    // With 188 encoder frames of which 120 are actual audio, frames 0 to 119 are decoded and
    // lastFrame is 119.
    const std::int64_t effectiveFrames = std::min(actualAudioFrames, encoderSequenceLength);
    const std::int64_t lastFrame = effectiveFrames - 1;

    TdtHypothesis hypothesis;
    hypothesis.decState = decoderState;
    hypothesis.lastToken = decoderState.lastToken;
    std::int64_t t = startFrame(decoderState, options);
    if (t >= effectiveFrames) {
        return empty;
    }

    const std::unique_ptr<TdtDecodingSteps> steps =
        TdtDecodingSteps::make(modelInference_, decoderModel, jointModel, frames, decoderState, config_);
    // Top-K candidates are only needed by the filters, and without a language both leave the label
    // alone.
    const bool needsTopK = options.language.has_value();
    const bool french = options.language == Language::french;

    // A joint run on the decoder step as it stands, with the script filter and the English
    // blocklist applied to a non-blank result; `filters` is off in the flush.
    const auto runJoint = [&](std::int64_t frame, bool filters) {
        TdtJointDecision decision = steps->decide(frame, needsTopK);
        Label label{decision.tokenId, clampedProbability(decision.probability)};
        if (filters && label.tokenId != blankId) {
            // The script filter runs before the blocklist, so a blocklisted piece that the script
            // filter brings in can still be replaced.
            label = tokenLanguageFilter(label, decision.topKIds, decision.topKLogits, options.language,
                                        vocabulary, blankId);
            if (french && decision.topKIds && decision.topKLogits && vocabulary) {
                label =
                    applyEnglishBlocklist(label, decision.topKIds, decision.topKLogits, vocabulary, blankId);
            }
        }
        // The duration comes from the joint network's own decision, even when a filter has
        // exchanged the token.
        return std::pair{label, TdtDurationMapping::mapDurationBin(decision.durationClass, tdt.durationBins)};
    };
    const auto record = [&](const Label& label, std::int64_t globalFrame, std::int64_t duration) {
        // With a limit of 50, a token at global frame 49 is suppressed and one at 50 is emitted.
        // Suppressed tokens add nothing to the score but still become lastToken, since the network
        // has to continue from them.
        if (options.emitTokensAfterGlobalFrame && globalFrame < *options.emitTokensAfterGlobalFrame) {
            hypothesis.suppressedTokens.push_back(label.tokenId);
            hypothesis.suppressedTimestamps.push_back(globalFrame);
        } else {
            hypothesis.ySequence.push_back(label.tokenId);
            hypothesis.score += label.score;
            hypothesis.timestamps.push_back(globalFrame);
            hypothesis.tokenConfidences.push_back(label.score);
            hypothesis.tokenDurations.push_back(duration);
        }
        hypothesis.lastToken = label.tokenId;
    };

    // Priming: a fresh state runs the network once on the blank token.
    std::optional<int> loopLastToken = decoderState.lastToken;
    std::shared_ptr<MultiArray> cachedProjection;
    if (!decoderState.lastToken && !decoderState.predictorOutput) {
        // Clears the arrays in place, so states sharing them are cleared too. The blank is not
        // recorded and lastToken stays absent. The stored projection keeps the next window from
        // priming again when this one emits nothing and is not the last.
        resetData(*decoderState.hiddenState, 0);
        resetData(*decoderState.cellState, 0);
        cachedProjection = steps->feed(blankId);
        decoderState.predictorOutput = cachedProjection;
    } else {
        cachedProjection = decoderState.predictorOutput;
    }

    const std::int64_t maxTokens = tokenCap(tdt.maxTokensPerChunk, effectiveFrames);
    std::int64_t tokenCount = 0;
    int symbolsAtFrame = 0;
    std::int64_t lastEmissionFrame = -1;
    while (t < effectiveFrames) {
        checkCancellation(stopToken);
        // The projection is missing when the state came from snapshot() or a previous call dropped
        // it; it is then rebuilt from the last token, or from the blank if there is none.
        const auto projection =
            cachedProjection ? cachedProjection : steps->rebuild(loopLastToken.value_or(blankId));
        steps->prepare(*projection);
        auto [label, duration] = runJoint(std::min(t, lastFrame), true);
        // A second token of duration 0 at the same frame is made to move on. At frame 7 the first
        // may stay at 7, while the next one gets duration 1 and leads to frame 8.
        if (label.tokenId != blankId && duration == 0 && t == lastEmissionFrame && symbolsAtFrame > 0) {
            duration = 1;
        }
        // A blank moves at least one frame. With duration 0 it would otherwise be judged again on
        // the same projection and frame without end.
        std::int64_t advance = label.tokenId == blankId ? std::max(duration, 1) : duration;
        std::int64_t next = t + advance;
        std::int64_t tokenFrame = t;

        // A run of blanks keeps the decoder step and only moves the encoder frame.
        while (label.tokenId == blankId && next < effectiveFrames) {
            // Only the joint decision is repeated here, because a blank does not change the
            // prediction network's state. A blank at frame 10 with duration 3 puts the next
            // decision at frame 13.
            tokenFrame = next;
            checkCancellation(stopToken);
            std::tie(label, duration) = runJoint(tokenFrame, true);
            advance = label.tokenId == blankId ? std::max(duration, 1) : duration;
            next = tokenFrame + advance;
        }

        // A token whose duration reaches the end is neither recorded nor fed. With 100 valid
        // frames, a token at 98 with duration 2 gives next = 100 and ends the loop; in the last
        // window the flush then looks at the final frames again.
        if (label.tokenId != blankId && next < effectiveFrames) {
            // Suppressed tokens count as well. The token that exceeds the cap is dropped, and t
            // can stay short of the end, which gives a negative time jump.
            if (++tokenCount > maxTokens) {
                t = next;
                break;
            }
            record(label, tokenFrame + options.globalFrameOffset, advance);
            // Feeding must follow each recorded token, so that the next decision is conditioned on
            // it. The state gets the same projection, ready for a later call.
            cachedProjection = steps->feed(label.tokenId);
            decoderState.predictorOutput = cachedProjection;

            const auto forceOn = [&] {
                // Held at the last valid frame, so a forced step does not by itself end the loop.
                next = std::min(lastFrame, next + 1);
                symbolsAtFrame = 0;
                lastEmissionFrame = -1;
            };
            if (tokenFrame == lastEmissionFrame) {
                // With a limit of 2, a second token at frame 7 whose next is 8 is pushed on to 9,
                // and the count starts over.
                if (++symbolsAtFrame >= tdt.maxSymbolsPerStep) {
                    forceOn();
                }
            } else if (tdt.maxSymbolsPerStep > 1) {
                symbolsAtFrame = 1;
                lastEmissionFrame = tokenFrame;
            } else {
                // A limit of 1 or less forces the time index on after every token, so no per-frame
                // count is kept.
                forceOn();
            }
            loopLastToken = label.tokenId;
        }
        t = next;
    }

    // The last window flushes what the final frames still hold, cycling through the frame the
    // loop ended on, the last valid frame and the one before it.
    if (options.isLastChunk && tdt.maxSymbolsPerStep >= 1) {
        const std::int64_t readable = frames.count();
        std::int64_t f = t;
        int blanks = 0;
        // Ends at the pass limit or after enough blanks in a row; a token sets the blank count
        // back to 0. The main loop's token cap does not apply here.
        for (int pass = 0; pass < tdt.maxSymbolsPerStep && blanks < tdt.consecutiveBlankLimit; ++pass) {
            checkCancellation(stopToken);
            const auto projection =
                cachedProjection ? cachedProjection : steps->rebuild(loopLastToken.value_or(blankId));
            steps->prepare(*projection);
            // With 100 readable and valid frames and f at 100, the candidates are frames 99, 99
            // and 98. Each index is limited to the readable range because f can equal
            // effectiveFrames.
            const std::array<std::int64_t, 3> candidates{
                std::min(readable - 1, f), std::min(readable - 1, lastFrame),
                std::min(readable - 1, std::max<std::int64_t>(0, effectiveFrames - 2))};
            const auto [label, duration] = runJoint(candidates[static_cast<std::size_t>(pass % 3)], false);
            if (label.tokenId == blankId) {
                ++blanks;
            } else {
                // The timestamp follows f, limited to the last valid frame, and not the candidate
                // frame that was read.
                record(label, std::min(lastFrame, f) + options.globalFrameOffset, duration);
                cachedProjection = steps->feed(label.tokenId);
                decoderState.predictorOutput = cachedProjection;
                blanks = 0;
                loopLastToken = label.tokenId;
            }
            // Moves the first candidate and the timestamp on by at least one frame, up to
            // effectiveFrames.
            f = std::min(effectiveFrames, f + std::max(duration, 1));
        }
        // The stream ends here, so no projection is kept for another window.
        decoderState.predictorOutput.reset();
    }

    // Keeps the token the call started with when nothing was fed.
    decoderState.lastToken = loopLastToken;
    const auto& punctuation = punctuationTokenIds ? *punctuationTokenIds : defaultPunctuationIds();
    // After punctuation the projection is dropped but lastToken stays, so the next call does not
    // prime afresh; it rebuilds the projection from that token.
    if (loopLastToken && punctuation.contains(*loopLastToken)) {
        decoderState.predictorOutput.reset();
    }
    if (options.isLastChunk) {
        decoderState.timeJump.reset();
    } else {
        // Stopping at t = 190 with 188 valid frames carries 2, and startFrame() adds it to the
        // next window's adjustment.
        decoderState.timeJump = t - effectiveFrames;
    }

    // The copy in the hypothesis was taken before decoding, and the state's arrays may have been
    // replaced since. Its other fields keep their values from the start of the call.
    hypothesis.decState->hiddenState = decoderState.hiddenState;
    hypothesis.decState->cellState = decoderState.cellState;
    return hypothesis;
}

const std::unordered_set<int>& TdtDecoderV3::englishBlocklistIds() {
    // The ids only have meaning for the vocabulary they were taken from, so the set must change
    // together with it.
    static const std::unordered_set<int> ids{
        506,  1502, 575,  1976, 2530, 1180, 3247, 1868, 1050, 7603, 1974, 5831, 1647, 3109, 924,
        4020, 4250, 1714, 4908, 4223, 6167, 2783, 4396, 3357, 4611, 3470, 6843, 4333, 4980, 1491,
        3592, 2681, 1960, 547,  2336, 750,  1842, 3285, 3629, 1103, 4384, 1535, 4421, 5726};
    return ids;
}

TdtDecoderV3::Label TdtDecoderV3::tokenLanguageFilter(Label label,
                                                      const std::optional<std::vector<int>>& topKIds,
                                                      const std::optional<std::vector<float>>& topKLogits,
                                                      std::optional<Language> language,
                                                      const Vocabulary* vocabulary, int blankId) {
    // Without a language, a vocabulary or top-K lists there is nothing to judge or choose from, so
    // the label passes unchanged.
    if (label.tokenId == blankId || !language || !vocabulary || !topKIds || !topKLogits || topKIds->empty() ||
        vocabulary->empty()) {
        return label;
    }
    const auto piece = vocabulary->find(label.tokenId);
    if (piece == vocabulary->end() || fitsScript(piece->second, language->script())) {
        return label;
    }
    // When no candidate fits the script, the original label is kept, so the filter does not lose a
    // token.
    if (auto candidate =
            TokenLanguageFilter::filterTopK(*topKIds, *topKLogits, *vocabulary, language->script())) {
        const float probability = candidate->probability;
        return {candidate->tokenId, std::isfinite(probability) ? std::clamp(probability, 0.0f, 1.0f) : 0.0f};
    }
    return label;
}

TdtDecoderV3::Label TdtDecoderV3::applyEnglishBlocklist(Label label,
                                                        const std::optional<std::vector<int>>& topKIds,
                                                        const std::optional<std::vector<float>>& topKLogits,
                                                        const Vocabulary* vocabulary, int blankId) {
    const auto& blocklist = englishBlocklistIds();
    if (!topKIds || !topKLogits || !vocabulary || label.tokenId == blankId ||
        !blocklist.contains(label.tokenId)) {
        return label;
    }
    const std::vector<float>& logits = *topKLogits;
    // Ids and logits are paired by position, and entries beyond the shorter list cannot be chosen.
    const std::size_t count = std::min(topKIds->size(), logits.size());
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < count; ++i) {
        const int id = (*topKIds)[i];
        // Skipping the blank keeps a replacement from turning a token into silence.
        if (id == blankId || blocklist.contains(id)) {
            continue;
        }
        const auto piece = vocabulary->find(id);
        if (piece == vocabulary->end() || !fitsScript(piece->second, Script::latin)) {
            continue;
        }
        // Strictly greater, so ties keep the earlier entry.
        if (!best || logits[i] > logits[*best]) {
            best = i;
        }
    }
    if (!best) {
        return label;
    }
    // The share over the whole logit list, not only the entries that had ids.
    const float maximum = *std::max_element(logits.begin(), logits.end());
    // Subtracting the maximum makes the largest term exp(0) = 1, so large logits do not overflow.
    // For logits 2, 1, 0 with the second chosen, the sum is about 1.503 and the share 0.368 /
    // 1.503, about 0.245.
    float sum = 0;
    for (const float logit : logits) {
        sum += std::exp(logit - maximum);
    }
    const float probability = sum > 0 ? std::exp(logits[*best] - maximum) / sum : 0.0f;
    return {(*topKIds)[*best], probability};
}

} // namespace sonqua
