/*
 * Decodes encoder frames into tokens while running the prediction network once per window instead
 * of once per frame. runSpeculativeBlankDecode copies up to K projected frames into a reused
 * buffer, scores them together and looks for the first row whose choice is not blank. Without one
 * it jumps past the window; with one it emits that token, lets drainHitFrame take further symbols
 * from the same frame, and starts the next window right after it. `cursor` carries the last token
 * and the h and c states through both methods, which hand new states to emitToken only for a
 * non-blank token.
 */
#include <limits>

#include "Platform/Foundation/Environment.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronBatchedJointScores.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualDecoderMessages.h"
#include "Sonqua/ASR/Streaming/Multilingual/StreamingNemotronMultilingualAsrManager.h"
#include "Sonqua/ASR/Streaming/Rank3FloatReader.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

// Speculative blank decoding: K frames at a time scored by the batched joint against one prediction
// network output; an all-blank window is skipped whole, and the first frame that picks a token is
// finished with ordinary symbol steps.
namespace sonqua {

using platform::DictionaryFeatureProvider;
using platform::MultiArray;
using platform::MultiArrayDataType;
using platform::PredictionOptions;
namespace Messages = NemotronMultilingualDecoderMessages;
using Messages::optionsOrDefault;
using Messages::requiredOutput;

namespace {

// The window's pick and the drain's steps together: the per-frame limit of the greedy loop.
constexpr int maxDrainSymbols = 9;

} // namespace

void StreamingNemotronMultilingualAsrManager::runSpeculativeBlankDecode(const MultiArray& encoded,
                                                                        const MultiArray& encoderProj,
                                                                        DecoderCursor& cursor) {
    // The buffer outlives the call and is rebuilt only when the row count differs. The loop relies
    // on at least one row, as `valid` is what moves `t` forward.
    const auto windowRows = static_cast<std::size_t>(jointNoEncProjBatchedK_);
    if (!encProjBatchReusable_ || encProjBatchReusable_->shape()[1] != windowRows) {
        encProjBatchReusable_ =
            MultiArray::make({1, windowRows, projectionWidth}, MultiArrayDataType::float32);
    }
    const std::size_t frames = encoded.shape()[2];
    if (frames < 1) {
        return;
    }
    const Rank3FloatReader projections(encoderProj);
    const auto blank = static_cast<std::size_t>(config_.blankIdx);
    std::size_t t = 0;
    while (t < frames) {
        // With 10 frames and 4 rows the windows cover frames 0 to 3, 4 to 7 and 8 to 9, the last
        // with `valid` 2, provided all rows are blank.
        const std::size_t valid = std::min(frames - t, windowRows);
        const bool reuseTokenBuffers = !platform::Environment::get("SONQUA_DISABLE_TOKEN_PREALLOC");
        DictionaryFeatureProvider decoderInputs(std::map<std::string, std::shared_ptr<MultiArray>>{
            {"token", tokenInput(cursor.token, reuseTokenBuffers)},
            {"token_length", tokenLengthInput(reuseTokenBuffers)},
            {"h_in", cursor.h},
            {"c_in", cursor.c}});
        // One output can serve the whole window because blanks leave token and states unchanged;
        // it holds up to and including the first non-blank row.
        const auto decoded = decoder_->prediction(decoderInputs, optionsOrDefault(decoderPredictionOptions_));
        const auto decoderOut = requiredOutput(decoded, "decoder_out", Messages::speculativeDecoderFailed);
        auto h = requiredOutput(decoded, "h_out", Messages::speculativeDecoderFailed);
        auto c = requiredOutput(decoded, "c_out", Messages::speculativeDecoderFailed);
        const auto slice = Messages::sliceDecoderOutput(*decoderOut, Messages::speculativeDecoderFailed);

        float* window = encProjBatchReusable_->data<float>();
        for (std::size_t i = 0; i < windowRows; ++i) {
            float* row = window + i * projectionWidth;
            if (i < valid) {
                projections.copyRow(t + i, projectionWidth, row);
            } else {
                // The batch has a fixed number of rows, so a short last window is filled up with
                // zeros to clear projections left from an earlier window. Scoring stops at `valid`
                // and never picks from these rows.
                std::fill(row, row + projectionWidth, 0.0f);
            }
        }
        DictionaryFeatureProvider jointInputs(std::map<std::string, std::shared_ptr<MultiArray>>{
            {"encoder_proj", encProjBatchReusable_}, {"decoder", slice}});
        const auto joined = jointNoEncProjBatched_->prediction(
            jointInputs, optionsOrDefault(jointNoEncProjBatchedPredictionOptions_));
        const NemotronBatchedJointScores scores(
            *requiredOutput(joined, "logits", Messages::speculativeJointFailed), windowRows);

        std::optional<std::size_t> hitRow;
        std::int64_t pick = 0;
        // Ends at the first hit, since the rows after it were scored against a state that the new
        // token makes outdated.
        for (std::size_t i = 0; i < valid && !hitRow; ++i) {
            const std::size_t plain = scores.argmax(i, blank);
            std::size_t best = plain;
            if (vocabularyBias_) {
                float bestScore = scores.at(i, plain);
                // A candidate must strictly beat the best score so far, so a tie keeps the earlier
                // choice. If blank leads with 5.0, a candidate at 1.0 with a boost of 4.5 reaches
                // 5.5 and turns the blank row into a hit.
                for (const auto& candidate : vocabularyBias_->candidates()) {
                    if (candidate.tokenId < 0 ||
                        static_cast<std::uint64_t>(candidate.tokenId) >= scores.count()) {
                        continue;
                    }
                    const auto id = static_cast<std::size_t>(candidate.tokenId);
                    const float score = scores.at(i, id) + candidate.boost;
                    if (score > bestScore) {
                        best = id;
                        bestScore = score;
                    }
                }
                if (best != plain) {
                    traceBiasFlip(static_cast<std::int64_t>(plain), static_cast<std::int64_t>(best),
                                  scores.at(i, plain), scores.at(i, best));
                }
            }
            if (static_cast<std::int64_t>(best) != config_.blankIdx) {
                hitRow = i;
                pick = static_cast<std::int64_t>(best);
            }
        }
        specWindowsTotal_ += 1;
        // Nothing is emitted, so the h and c of this run are dropped and the next window starts
        // from the same cursor.
        if (!hitRow) {
            specWindowsAllBlank_ += 1;
            t += valid;
            continue;
        }
        specWindowsHitNonBlank_ += 1;
        const std::size_t frame = t + *hitRow;
        emitToken(cursor, pick, frame, std::move(h), std::move(c));
        drainHitFrame(encoded, encoderProj, frame, cursor);
        // If `t` is 8 and row 2 hits, frame 10 is emitted and drained, and the next window begins
        // at frame 11, scoring it again with the updated cursor.
        t = frame + 1;
    }
}

// Repeats symbol steps on one frame until a blank or until nine more tokens are out, ten with the
// window's pick. Reaching the limit is no error: the method returns and decoding moves on to the
// next frame.
void StreamingNemotronMultilingualAsrManager::drainHitFrame(const MultiArray& encoded,
                                                            const MultiArray& encoderProj, std::size_t frame,
                                                            DecoderCursor& cursor) {
    static const StepFailures failures{Messages::drainProjectedFailed, Messages::drainArgmaxFailed,
                                       Messages::drainFusedFailed,     Messages::drainDecoderFailed,
                                       Messages::drainJointFailed,     false};
    const auto step = encoderStep(encoded, frame);
    std::shared_ptr<MultiArray> projStep;
    // Made only for the projected path; for the others `projStep` stays null.
    if (decoderJointNoEncProj_) {
        projStep = projectionStep(encoderProj, frame);
    }
    const bool reuseTokenBuffers = !platform::Environment::get("SONQUA_DISABLE_TOKEN_PREALLOC");
    for (int drained = 0; drained < maxDrainSymbols; ++drained) {
        StepPath path = StepPath::bare;
        // The projected stage comes first whenever it is loaded. With a bias active, the arg-max
        // stage gives way to one that yields logits, fused before bare, if either is loaded;
        // without a bias, arg-max goes ahead of fused. Bare is what remains when none of the
        // others applies.
        if (decoderJointNoEncProj_) {
            path = StepPath::projected;
        } else if (decoderJointArgmax_ && vocabularyBias_ && decoderJoint_) {
            path = StepPath::fused;
        } else if (decoderJointArgmax_ && vocabularyBias_ && decoder_ && joint_) {
            path = StepPath::bare;
        } else if (decoderJointArgmax_) {
            path = StepPath::argmax;
        } else if (decoderJoint_) {
            path = StepPath::fused;
        }
        StepResult result = runSymbolStep(path, failures, step, projStep, cursor, reuseTokenBuffers);
        // The h and c of the blank step are discarded, so the cursor keeps the state of the last
        // token.
        if (result.token == config_.blankIdx) {
            return;
        }
        emitToken(cursor, result.token, frame, std::move(result.h), std::move(result.c));
    }
}

} // namespace sonqua
