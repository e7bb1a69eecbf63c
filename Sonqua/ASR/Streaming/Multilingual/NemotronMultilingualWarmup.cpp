/*
 * Runs the loaded models once on placeholder inputs, so that the cost of a first prediction is
 * paid before real audio arrives. The encoder goes first, then the one decoder path that is
 * preferred among those loaded, then the batched joint if there is one. The outputs are discarded,
 * and a failed prediction does not stop the models after it.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualWarmup.h"

#include <map>
#include <string>

#include "Platform/ML/DictionaryFeatureProvider.h"

namespace sonqua {

using platform::DictionaryFeatureProvider;
using platform::Model;
using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

// The joint's input width, fixed by the model family.
constexpr std::size_t jointWidth = 640;

using Arrays = std::map<std::string, std::shared_ptr<MultiArray>>;

// A zero array, or none when it cannot be made.
std::shared_ptr<MultiArray> zeros(std::vector<std::size_t> shape, MultiArrayDataType type) {
    // A null result lets the caller skip a model, so a failed allocation does not end the warm-up
    // with an exception.
    try {
        return MultiArray::make(std::move(shape), type);
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::shared_ptr<MultiArray> int32Value(std::int64_t value) {
    auto array = zeros({1}, MultiArrayDataType::int32);
    if (array) {
        array->setNumber(0, static_cast<double>(value));
    }
    return array;
}

// The result, and any failure, is of no interest: the run itself is the point.
void predictIgnoringFailure(const Model& model, const Arrays& inputs,
                            const platform::PredictionOptions& options = {}) {
    try {
        (void)model.prediction(DictionaryFeatureProvider(inputs), options);
    } catch (const std::exception&) {
    }
}

} // namespace

void NemotronMultilingualWarmup::run(const NemotronMultilingualManagerSnapshot& manager,
                                     const NemotronMultilingualStreamingConfig& config,
                                     const AppLogger& logger) {
    // The caches and states are real inputs of the encoder and decoder runs below, so without any
    // one of them nothing is run and nothing is logged.
    if (!manager.encoder || !manager.cacheChannel || !manager.cacheTime || !manager.cacheLen ||
        !manager.hState || !manager.cState) {
        return;
    }
    // The length input equals the full frame count, so the whole array counts as audio: 128
    // features and 65 frames give the shape 1 x 128 x 65 and a length of 65.
    auto mel = zeros(
        {1, static_cast<std::size_t>(config.melFeatures), static_cast<std::size_t>(config.totalMelFrames)},
        MultiArrayDataType::float32);
    auto melLength = int32Value(config.totalMelFrames);
    auto prompt = int32Value(manager.currentPromptId);
    // If one of these could not be made, only the encoder is skipped and the decoder stages are
    // still tried.
    if (mel && melLength && prompt) {
        predictIgnoringFailure(*manager.encoder, {{"mel", mel},
                                                  {"mel_length", melLength},
                                                  {"cache_channel", manager.cacheChannel},
                                                  {"cache_time", manager.cacheTime},
                                                  {"cache_len", manager.cacheLen},
                                                  {"prompt_id", prompt}});
    }

    auto token = zeros({1, 1}, MultiArrayDataType::int32);
    auto tokenLength = int32Value(1);
    auto frame = zeros({1, static_cast<std::size_t>(config.encoderDim), 1}, MultiArrayDataType::float32);
    // Returning here leaves out the batched joint and the closing log line too.
    if (!token || !tokenLength || !frame) {
        return;
    }
    // The array starts as zero, which would be token id 0, so the blank id is written over it.
    token->setNumber(0, static_cast<double>(config.blankIdx));
    const Arrays step{
        {"token", token}, {"token_length", tokenLength}, {"h_in", manager.hState}, {"c_in", manager.cState}};
    // The copy shares the arrays and adds the encoder frame. The original stays without it for the
    // separate decoder, which is run on the token and states alone.
    auto withFrame = step;
    withFrame.emplace("encoder", frame);
    // Only the first available path is run: with both fused models loaded, decoderJoint is left
    // out. The separate decoder and joint are used only when neither fused model is there and both
    // of them are.
    if (manager.decoderJointArgmax) {
        predictIgnoringFailure(*manager.decoderJointArgmax, withFrame);
    } else if (manager.decoderJoint) {
        predictIgnoringFailure(*manager.decoderJoint, withFrame);
    } else if (manager.decoder && manager.joint) {
        predictIgnoringFailure(*manager.decoder, step);
        // The joint gets a zero array in place of the decoder's output, so it is run even when the
        // decoder's prediction failed.
        if (auto decoderOut = zeros({1, jointWidth, 1}, MultiArrayDataType::float32)) {
            predictIgnoringFailure(*manager.joint, {{"encoder", frame}, {"decoder", decoderOut}});
        }
    }

    // This joint is run in addition to the path above, whichever that was. Its projected input
    // holds jointNoEncProjBatchedK frames of jointWidth values, and default options are used when
    // the manager has none for it.
    if (manager.jointNoEncProjBatched) {
        auto projected = zeros({1, static_cast<std::size_t>(manager.jointNoEncProjBatchedK), jointWidth},
                               MultiArrayDataType::float32);
        auto decoderOut = zeros({1, jointWidth, 1}, MultiArrayDataType::float32);
        if (projected && decoderOut) {
            predictIgnoringFailure(
                *manager.jointNoEncProjBatched, {{"encoder_proj", projected}, {"decoder", decoderOut}},
                manager.jointNoEncProjBatchedPredictionOptions.value_or(platform::PredictionOptions{}));
        }
    }
    // Also reached after failed predictions, so the line tells that the warm-up ended, not that
    // each model ran.
    logger.info("Model warm-up complete");
}

} // namespace sonqua
