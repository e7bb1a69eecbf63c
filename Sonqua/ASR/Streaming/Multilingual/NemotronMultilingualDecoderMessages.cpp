/*
 * Checked steps that decoding code puts around a prediction: fetch an output by name, cut a
 * decoder output to its first step, and pick the options to predict with. A missing or unreadable
 * array becomes ASRError.processingFailed with the caller's message, so the error names the stage
 * that failed.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualDecoderMessages.h"

#include "Sonqua/ASR/Streaming/FloatColumn.h"
#include "Sonqua/ASR/Streaming/Rank3FloatReader.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua::NemotronMultilingualDecoderMessages {

std::shared_ptr<platform::MultiArray> sliceDecoderOutput(const platform::MultiArray& decoderOut,
                                                         const char* failure) {
    // The reader's check comes first because shape()[2] needs a third dimension to exist.
    if (!Rank3FloatReader::canRead(decoderOut) || decoderOut.shape()[2] < 1) {
        throw ASRError::processingFailed(failure);
    }
    return FloatColumn::of(decoderOut, 0);
}

std::shared_ptr<platform::MultiArray> requiredOutput(const platform::DictionaryFeatureProvider& outputs,
                                                     const std::string& name, const char* failure) {
    auto array = outputs.multiArray(name);
    if (!array) {
        throw ASRError::processingFailed(failure);
    }
    return array;
}

const platform::PredictionOptions&
optionsOrDefault(const std::optional<platform::PredictionOptions>& options) {
    // A static default lets the function return a reference that outlives the call; stored options
    // are returned by reference too, so they must outlive its use.
    static const platform::PredictionOptions none;
    return options ? *options : none;
}

} // namespace sonqua::NemotronMultilingualDecoderMessages
