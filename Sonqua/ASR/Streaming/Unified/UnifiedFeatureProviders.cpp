/*
 * Wraps the input arrays of the encoder, the decoder and the joint model in feature providers,
 * each array keyed by its input name. The three builders keep no state and check neither shape nor
 * element type, so the caller answers for both.
 */
#include "Sonqua/ASR/Streaming/Unified/UnifiedFeatureProviders.h"

#include <map>
#include <string>

namespace sonqua {

using platform::DictionaryFeatureProvider;
using platform::MultiArray;
using Arrays = std::map<std::string, std::shared_ptr<MultiArray>>;

DictionaryFeatureProvider UnifiedFeatureProviders::encoder(std::shared_ptr<MultiArray> mel,
                                                           std::shared_ptr<MultiArray> melLength) {
    // UnifiedMelExtractor::features() returns such a pair; the length tells how many of the mel
    // frames hold real audio.
    return DictionaryFeatureProvider(Arrays{{"mel", std::move(mel)}, {"mel_length", std::move(melLength)}});
}

DictionaryFeatureProvider UnifiedFeatureProviders::decoder(std::shared_ptr<MultiArray> targets,
                                                           std::shared_ptr<MultiArray> targetLength,
                                                           std::shared_ptr<MultiArray> hIn,
                                                           std::shared_ptr<MultiArray> cIn) {
    // All four parameters have the same type, so swapped arguments, such as hIn and cIn, would
    // compile without complaint.
    return DictionaryFeatureProvider(Arrays{{"targets", std::move(targets)},
                                            {"target_length", std::move(targetLength)},
                                            {"h_in", std::move(hIn)},
                                            {"c_in", std::move(cIn)}});
}

DictionaryFeatureProvider UnifiedFeatureProviders::jointDecision(std::shared_ptr<MultiArray> encoderStep,
                                                                 std::shared_ptr<MultiArray> decoderStep) {
    return DictionaryFeatureProvider(
        Arrays{{"encoder_step", std::move(encoderStep)}, {"decoder_step", std::move(decoderStep)}});
}

} // namespace sonqua
