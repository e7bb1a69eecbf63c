/*
 * Decodes projected encoder frames in windows of K, on the expectation that most windows hold only
 * blanks. Each round runs the decoder once for the cursor's token and states, scores the whole
 * window against that output, and looks for the first frame that is not blank. A window without
 * one moves the position on and leaves the cursor alone. A hit is emitted, which updates the
 * cursor, and its frame is then finished step by step before a new window starts behind it. The
 * cursor carries token and states across windows and out to the caller.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSpeculativeLoop.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "Platform/Foundation/Environment.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronBatchedJointScores.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualDecoderMessages.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSymbolSteps.h"
#include "Sonqua/ASR/Streaming/Rank3FloatReader.h"

namespace sonqua {

using platform::DictionaryFeatureProvider;
using platform::MultiArray;
using platform::MultiArrayDataType;
namespace Messages = NemotronMultilingualDecoderMessages;
using Messages::optionsOrDefault;
using Messages::requiredOutput;
using Path = NemotronMultilingualStepStages::Path;

namespace {

// The window's pick and the drain's steps together: the per-frame limit of the greedy loop.
constexpr int maxDrainSymbols = 9;

// The drain's stage: the projected-frame stage, else the arg-max stage unless a bias has a logits stage
// to act on, else the fused stage, else the bare pair.
Path drainPath(const NemotronMultilingualLoopContext& context, bool) {
    // The order of the tests is the order of preference. The projected stage comes first, with or
    // without a bias. The two biased cases must precede the plain arg-max case, which would
    // otherwise take every stream that has that stage; a biased stream with neither logits route
    // still ends up there.
    const auto& stages = context.stages;
    const bool biased = context.vocabulary.active();
    if (stages.decoderJointNoEncProj) {
        return Path::projected;
    }
    if (stages.decoderJointArgmax && biased && stages.decoderJoint) {
        return Path::fused;
    }
    if (stages.decoderJointArgmax && biased && stages.decoder && stages.joint) {
        return Path::bare;
    }
    if (stages.decoderJointArgmax) {
        return Path::argmax;
    }
    if (stages.decoderJoint) {
        return Path::fused;
    }
    return Path::bare;
}

} // namespace

void NemotronMultilingualSpeculativeLoop::run(NemotronMultilingualLoopContext& context,
                                              const MultiArray& encoded, const MultiArray& encoderProj,
                                              NemotronMultilingualDecoderCursor& cursor) {
    constexpr std::size_t width = NemotronMultilingualStepStages::projectionWidth;
    auto& stages = context.stages;
    const auto windowRows = static_cast<std::size_t>(stages.batchedK);
    // The window array lives in the stages, so it outlasts this call and is made again only when K
    // has changed.
    if (!stages.encProjBatchReusable || stages.encProjBatchReusable->shape()[1] != windowRows) {
        stages.encProjBatchReusable = MultiArray::make({1, windowRows, width}, MultiArrayDataType::float32);
    }
    const std::size_t frames = encoded.shape()[2];
    if (frames < 1) {
        return;
    }
    const Rank3FloatReader projections(encoderProj);
    const auto blank = static_cast<std::size_t>(context.config.blankIdx);
    auto& counts = context.windowCounts;
    std::size_t t = 0;
    while (t < frames) {
        // The last window may be short: 10 frames with K = 4 give windows of 4, 4 and 2.
        const std::size_t valid = std::min(frames - t, windowRows);
        const bool reuseTokenBuffers = !platform::Environment::get("SONQUA_DISABLE_TOKEN_PREALLOC");
        DictionaryFeatureProvider decoderInputs(std::map<std::string, std::shared_ptr<MultiArray>>{
            {"token", stages.tokenInput(cursor.token, reuseTokenBuffers)},
            {"token_length", stages.tokenLengthInput(reuseTokenBuffers)},
            {"h_in", cursor.h},
            {"c_in", cursor.c}});
        const auto decoded =
            stages.decoder->prediction(decoderInputs, optionsOrDefault(stages.decoderOptions));
        const auto decoderOut = requiredOutput(decoded, "decoder_out", Messages::speculativeDecoderFailed);
        // These states already include the cursor's token. They are kept only on a hit, because a
        // blank does not advance the prediction network, and after an all-blank window the cursor
        // must still hold the old states.
        auto h = requiredOutput(decoded, "h_out", Messages::speculativeDecoderFailed);
        auto c = requiredOutput(decoded, "c_out", Messages::speculativeDecoderFailed);
        const auto slice = Messages::sliceDecoderOutput(*decoderOut, Messages::speculativeDecoderFailed);

        float* window = stages.encProjBatchReusable->data<float>();
        for (std::size_t i = 0; i < windowRows; ++i) {
            float* row = window + i * width;
            if (i < valid) {
                projections.copyRow(t + i, width, row);
            } else {
                // The model takes a fixed number of rows and the array is reused, so rows past the
                // last frame would otherwise still hold projections from an earlier window.
                std::fill(row, row + width, 0.0f);
            }
        }
        DictionaryFeatureProvider jointInputs(std::map<std::string, std::shared_ptr<MultiArray>>{
            {"encoder_proj", stages.encProjBatchReusable}, {"decoder", slice}});
        const auto joined = stages.jointNoEncProjBatched->prediction(
            jointInputs, optionsOrDefault(stages.jointNoEncProjBatchedOptions));
        const NemotronBatchedJointScores scores(
            *requiredOutput(joined, "logits", Messages::speculativeJointFailed), windowRows);

        std::optional<std::size_t> hitRow;
        std::int64_t pick = 0;
        // Padding rows are left out of the search, as a token picked there would belong to no
        // frame. The search stops at the first hit: later rows were scored against a decoder
        // output that does not know the new token, so their scores no longer hold.
        for (std::size_t i = 0; i < valid && !hitRow; ++i) {
            const std::size_t best = context.vocabulary.selectInRow(scores, i, blank);
            if (static_cast<std::int64_t>(best) != context.config.blankIdx) {
                hitRow = i;
                pick = static_cast<std::int64_t>(best);
            }
        }
        // Every window counts once here and once in one of the two outcomes, so total equals
        // allBlank + hitNonBlank.
        counts.total += 1;
        if (!hitRow) {
            counts.allBlank += 1;
            t += valid;
            continue;
        }
        counts.hitNonBlank += 1;
        const std::size_t frame = t + *hitRow;
        // Emitting has to come before the drain, which continues from the cursor and must see the
        // picked token together with the states that led to it. h and c are moved from here and
        // are made afresh in the next round.
        context.emit(cursor, pick, frame, std::move(h), std::move(c));
        drainHitFrame(context, encoded, encoderProj, frame, cursor);
        // Frames behind the hit are scored again in the next window. With t = 8, K = 4 and a hit
        // in row 2, frame 10 is drained and the next window starts at frame 11, though row 3 had
        // already covered it.
        t = frame + 1;
    }
}

void NemotronMultilingualSpeculativeLoop::drainHitFrame(NemotronMultilingualLoopContext& context,
                                                        const MultiArray& encoded,
                                                        const MultiArray& encoderProj, std::size_t frame,
                                                        NemotronMultilingualDecoderCursor& cursor) {
    // Built once and shared by all calls; it gives the drain its own message for each stage that
    // can fail.
    static const NemotronMultilingualStepStages::Failures failures{
        Messages::drainProjectedFailed, Messages::drainArgmaxFailed, Messages::drainFusedFailed,
        Messages::drainDecoderFailed,   Messages::drainJointFailed,  false};
    NemotronMultilingualSymbolSteps steps(context, encoded, &encoderProj, cursor, failures, &drainPath);
    // The range holds just the hit frame, so the drain cannot run into frames that the next window
    // will score. The window has already emitted one symbol here, and nine more make ten for the
    // frame.
    RnntGreedyLoop::run(steps, frame, frame + 1,
                        {.blankId = context.config.blankIdx, .maxSymbolsPerFrame = maxDrainSymbols});
}

} // namespace sonqua
