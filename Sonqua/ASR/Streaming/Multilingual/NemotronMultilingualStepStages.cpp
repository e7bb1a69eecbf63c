/*
 * Keeps the decoder-side networks of a stream and turns one token plus one encoder frame into the
 * next token and recurrent states. adopt installs a set of stages, builds their options and
 * prepares small input arrays; loadLogitsStageForVocabulary may add one more stage afterwards. For
 * each symbol, a caller cuts a frame out with encoderStep or projectionStep and passes it to
 * runSymbolStep with the path to take. The reused arrays are shared state: a later frame or token
 * overwrites them in place, so a prediction has to be finished with its inputs before the next
 * ones are prepared.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualStepStages.h"

#include <map>
#include <string>

#include "Platform/ML/MultiArrayError.h"
#include "Sonqua/ASR/Streaming/FloatColumn.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronModelBundleLocator.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualDecoderMessages.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualFolderLoader.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualPredictionOptions.h"
#include "Sonqua/ASR/Streaming/Rank3FloatReader.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {

using platform::DictionaryFeatureProvider;
using platform::MultiArray;
using platform::MultiArrayDataType;
using platform::PredictionOptions;
namespace Messages = NemotronMultilingualDecoderMessages;
using Messages::optionsOrDefault;
using Messages::requiredOutput;

namespace {

// Failing to allocate is not an error at this point: a MultiArrayError becomes null, and the
// functions that hand out step inputs then allocate an array per call. Exceptions of other kinds
// still reach the caller.
std::shared_ptr<MultiArray> stepBufferOrNone(std::vector<std::size_t> shape, MultiArrayDataType type) {
    try {
        return MultiArray::make(std::move(shape), type);
    } catch (const platform::MultiArrayError&) {
        return nullptr;
    }
}

// Checks the type and the element count up front, because the result goes straight to the
// vocabulary's select, which is given no message of its own to fail with.
std::shared_ptr<MultiArray> requiredLogits(const DictionaryFeatureProvider& outputs, const char* failure) {
    auto logits = requiredOutput(outputs, "logits", failure);
    if (logits->dataType() != MultiArrayDataType::float32 || logits->count() == 0) {
        throw ASRError::processingFailed(failure);
    }
    return logits;
}

} // namespace

void NemotronMultilingualStepStages::adopt(const SharedNemotronMultilingualModels& models,
                                           std::int64_t encoderDim) {
    decoder = models.decoder;
    joint = models.joint;
    decoderJoint = models.decoderJoint;
    decoderJointArgmax = models.decoderJointArgmax;
    decoderJointNoEncProj = models.decoderJointNoEncProj;
    jointNoEncProjBatched = models.jointNoEncProjBatched;
    // Reset before asking the batched joint, so that a width from an earlier set cannot survive. A
    // set without that stage, or one whose width cannot be read, ends up with 8.
    batchedK = 8;
    if (jointNoEncProjBatched) {
        batchedK = NemotronMultilingualFolderLoader::batchWidth(*jointNoEncProjBatched).value_or(batchedK);
    }
    namespace Options = NemotronMultilingualPredictionOptions;
    decoderOptions = Options::make(decoder.get());
    jointOptions = Options::make(joint.get());
    decoderJointOptions = Options::make(decoderJoint.get());
    decoderJointArgmaxOptions = Options::make(decoderJointArgmax.get());
    decoderJointNoEncProjOptions = Options::make(decoderJointNoEncProj.get());
    jointNoEncProjBatchedOptions = Options::make(jointNoEncProjBatched.get());
    // These two are assigned even when the result is null. The encoder buffer's length depends on
    // encoderDim, so one kept from an earlier set could have the wrong size; null just makes
    // encoderStep allocate. The token buffers below have fixed shapes, which is why an old one can
    // stay in use.
    encoderStepBuf =
        stepBufferOrNone({1, static_cast<std::size_t>(encoderDim), 1}, MultiArrayDataType::float32);
    encoderProjStepBuf = stepBufferOrNone({1, 1, projectionWidth}, MultiArrayDataType::float32);
    if (auto buffer = stepBufferOrNone({1, 1}, MultiArrayDataType::int32)) {
        tokenInputBuf = std::move(buffer);
    }
    if (auto buffer = stepBufferOrNone({1}, MultiArrayDataType::int32)) {
        // The length is written once, here. tokenLengthInput hands the buffer out without
        // refilling it, so nothing else may write to it.
        buffer->setNumber(0, 1);
        tokenLenBuf = std::move(buffer);
    }
}

void NemotronMultilingualStepStages::describe(NemotronMultilingualManagerSnapshot& snapshot) const {
    snapshot.decoder = decoder;
    snapshot.joint = joint;
    snapshot.decoderJoint = decoderJoint;
    snapshot.decoderJointArgmax = decoderJointArgmax;
    snapshot.decoderJointNoEncProj = decoderJointNoEncProj;
    snapshot.jointNoEncProjBatched = jointNoEncProjBatched;
    snapshot.jointNoEncProjBatchedK = batchedK;
    snapshot.decoderPredictionOptions = decoderOptions;
    snapshot.jointPredictionOptions = jointOptions;
    snapshot.decoderJointPredictionOptions = decoderJointOptions;
    snapshot.decoderJointArgmaxPredictionOptions = decoderJointArgmaxOptions;
    snapshot.decoderJointNoEncProjPredictionOptions = decoderJointNoEncProjOptions;
    snapshot.jointNoEncProjBatchedPredictionOptions = jointNoEncProjBatchedOptions;
    snapshot.encProjBatchReusable = encProjBatchReusable;
    snapshot.encoderStepBuf = encoderStepBuf;
    snapshot.encoderProjStepBuf = encoderProjStepBuf;
    snapshot.tokenInputBuf = tokenInputBuf;
    snapshot.tokenLenBuf = tokenLenBuf;
}

// The bare path needs both networks, so a decoder without a joint does not count. The batched
// joint is left out because runSymbolStep has no path that uses it.
bool NemotronMultilingualStepStages::hasDecodePath() const {
    return decoderJoint || decoderJointNoEncProj || decoderJointArgmax || (decoder && joint);
}

// Each other route in hasDecodePath must be absent. For example, an arg-max stage next to a
// complete decoder and joint pair gives false, since the pair still yields logits.
bool NemotronMultilingualStepStages::onlyArgmaxChoosesTokens() const {
    return !decoderJointNoEncProj && decoderJointArgmax && !decoderJoint && !(decoder && joint);
}

void NemotronMultilingualStepStages::loadLogitsStageForVocabulary(
    const std::filesystem::path& folder, const platform::ModelConfiguration& configuration,
    const AppLogger& logger) {
    if (decoderJoint) {
        return;
    }
    // A folder with neither form of the stage is a normal case and returns without a log entry;
    // only a stage that exists but cannot be loaded is warned about.
    if (!std::filesystem::exists(folder / "decoder_joint.mlmodelc") &&
        !std::filesystem::exists(folder / "decoder_joint.mlpackage")) {
        return;
    }
    try {
        const auto bundle = NemotronModelBundleLocator::locate(folder, "decoder_joint.mlmodelc",
                                                               "decoder_joint.mlpackage", logger);
        // The member is assigned only after load has returned, so an exception from locating or
        // loading the bundle leaves it null and the other decode paths unchanged.
        decoderJoint = platform::Model::load(bundle, configuration);
    } catch (const std::exception& error) {
        logger.warning("Custom vocabulary: failed to load decoder_joint from " + folder.string() + ": " +
                       error.what());
        return;
    }
    // adopt built this field while the stage was absent, so it has to be built again for the model
    // just loaded.
    decoderJointOptions = NemotronMultilingualPredictionOptions::make(decoderJoint.get());
    logger.info("Loaded decoder_joint for custom vocabulary \u2014 the fused-argmax (B2) path exposes no "
                "logits, so biased decoding uses B1");
}

// The result is meant for one step. It either refers to the memory of `encoded` or is the shared
// buffer, which the next copied frame overwrites, so a caller that wants to keep a frame must copy
// it.
std::shared_ptr<MultiArray> NemotronMultilingualStepStages::encoderStep(const MultiArray& encoded,
                                                                        std::size_t frame) {
    if (auto view = FloatColumn::view(encoded, frame)) {
        return view;
    }
    const Rank3FloatReader frames(encoded);
    std::shared_ptr<MultiArray> step = encoderStepBuf;
    if (!step) {
        step = MultiArray::make({1, frames.rows(), 1}, MultiArrayDataType::float32);
    }
    // A reused buffer is overwritten at every frame: each prediction reads it before the next fill.
    frames.copyColumn(frame, frames.rows(), step->data<float>());
    return step;
}

std::shared_ptr<MultiArray> NemotronMultilingualStepStages::projectionStep(const MultiArray& encoderProj,
                                                                           std::size_t frame) {
    // A last stride of 1 means that the floats of a frame are adjacent, so no copy is needed. The
    // start is computed from the array's own row stride, which also handles padded rows: with a
    // stride of 640, frame 3 starts at element 1920, and with a stride of 704 at 2112.
    if (encoderProj.dataType() == MultiArrayDataType::float32 && encoderProj.strides()[2] == 1) {
        return MultiArray::view(encoderProj, frame * encoderProj.strides()[1], {1, 1, projectionWidth},
                                {projectionWidth, projectionWidth, 1});
    }
    std::shared_ptr<MultiArray> step = encoderProjStepBuf;
    if (!step) {
        step = MultiArray::make({1, 1, projectionWidth}, MultiArrayDataType::float32);
    }
    // Reached for other element types or for spread-out floats; the reader gathers the row into
    // adjacent floats.
    Rank3FloatReader(encoderProj).copyRow(frame, projectionWidth, step->data<float>());
    return step;
}

// With `reuse`, successive calls can return the same array with a new token in it, so an earlier
// result changes too. Without it, or without a buffer, each call gets an array of its own, which
// is not stored.
std::shared_ptr<MultiArray> NemotronMultilingualStepStages::tokenInput(std::int32_t token, bool reuse) {
    std::shared_ptr<MultiArray> input = reuse ? tokenInputBuf : nullptr;
    if (!input) {
        input = MultiArray::make({1, 1}, MultiArrayDataType::int32);
    }
    input->setNumber(0, token);
    return input;
}

std::shared_ptr<MultiArray> NemotronMultilingualStepStages::tokenLengthInput(bool reuse) {
    if (reuse && tokenLenBuf) {
        return tokenLenBuf;
    }
    auto input = MultiArray::make({1}, MultiArrayDataType::int32);
    input->setNumber(0, 1);
    return input;
}

// The path decides which frame argument is read: projStep for the projected path, encoderStep for
// the other three. The stage of a projected, argmax or fused path must be loaded, so choose the
// path from the stages present. The cursor is only read; the caller has to carry the returned
// token and states into the next step.
NemotronMultilingualStepStages::StepResult NemotronMultilingualStepStages::runSymbolStep(
    Path path, const Failures& failures, const std::shared_ptr<MultiArray>& encoderStep,
    const std::shared_ptr<MultiArray>& projStep, const NemotronMultilingualDecoderCursor& cursor,
    bool reuseTokenBuffers, const NemotronMultilingualVocabularySteering& vocabulary) {
    DictionaryFeatureProvider inputs(std::map<std::string, std::shared_ptr<MultiArray>>{
        {"token", tokenInput(cursor.token, reuseTokenBuffers)},
        {"token_length", tokenLengthInput(reuseTokenBuffers)},
        {"h_in", cursor.h},
        {"c_in", cursor.c}});
    StepResult result;
    switch (path) {
    case Path::projected: {
        inputs.set("encoder_proj", platform::FeatureValue(projStep));
        const auto outputs =
            decoderJointNoEncProj->prediction(inputs, optionsOrDefault(decoderJointNoEncProjOptions));
        const auto logits = requiredLogits(outputs, failures.projected);
        result.h = requiredOutput(outputs, "h_out", failures.projected);
        result.c = requiredOutput(outputs, "c_out", failures.projected);
        result.token = vocabulary.select(*logits);
        break;
    }
    case Path::argmax: {
        inputs.set("encoder", platform::FeatureValue(encoderStep));
        const auto outputs =
            decoderJointArgmax->prediction(inputs, optionsOrDefault(decoderJointArgmaxOptions));
        // This stage has already picked the token, so `vocabulary` plays no part here and a bias
        // has no effect.
        const auto id = requiredOutput(outputs, "token_id", failures.argmax);
        result.h = requiredOutput(outputs, "h_out", failures.argmax);
        result.c = requiredOutput(outputs, "c_out", failures.argmax);
        // The type is checked before the id is read, so an output in another format fails with the
        // path's message instead of being converted.
        if (id->dataType() != MultiArrayDataType::int32 || id->count() == 0) {
            throw ASRError::processingFailed(failures.argmax);
        }
        result.token = static_cast<std::int64_t>(id->number(0));
        break;
    }
    case Path::fused: {
        inputs.set("encoder", platform::FeatureValue(encoderStep));
        const auto outputs = decoderJoint->prediction(inputs, optionsOrDefault(decoderJointOptions));
        const auto logits = requiredLogits(outputs, failures.fused);
        result.h = requiredOutput(outputs, "h_out", failures.fused);
        result.c = requiredOutput(outputs, "c_out", failures.fused);
        result.token = vocabulary.select(*logits);
        break;
    }
    case Path::bare: {
        // hasDecodePath can be true without this pair, so the bare path checks for both networks
        // itself.
        if (!decoder || !joint) {
            throw ASRError::processingFailed(Messages::noDecodePath);
        }
        // Default options, made once and used for both networks when the caller does not want the
        // stored ones.
        static const PredictionOptions none;
        const auto decoded = decoder->prediction(
            inputs, failures.bareUsesStoredOptions ? optionsOrDefault(decoderOptions) : none);
        const auto decoderOut = requiredOutput(decoded, "decoder_out", failures.decoder);
        result.h = requiredOutput(decoded, "h_out", failures.decoder);
        result.c = requiredOutput(decoded, "c_out", failures.decoder);
        // The second half of the bare step: the frame meets the decoder's output only here. The
        // states were taken from the decoder above, and the joint contributes nothing but logits.
        DictionaryFeatureProvider jointInputs(std::map<std::string, std::shared_ptr<MultiArray>>{
            {"encoder", encoderStep},
            {"decoder", Messages::sliceDecoderOutput(*decoderOut, failures.decoder)}});
        const auto joined = joint->prediction(
            jointInputs, failures.bareUsesStoredOptions ? optionsOrDefault(jointOptions) : none);
        result.token = vocabulary.select(*requiredLogits(joined, failures.joint));
        break;
    }
    }
    return result;
}

} // namespace sonqua
