/*
 * Builds each error from its case, its detail and a ready-made description.
 */
#include "Sonqua/G2P/MultilingualG2PError.h"

namespace sonqua {

MultilingualG2PError MultilingualG2PError::modelLoadFailed(std::string message) {
    // The description is composed before `message` is moved away, as it needs the text.
    std::string description = "Failed to load multilingual G2P CoreML model: " + message;
    return {Case::modelLoadFailed, std::move(message), description};
}

MultilingualG2PError MultilingualG2PError::encoderPredictionFailed() {
    return {Case::encoderPredictionFailed, {}, "Multilingual G2P encoder prediction failed."};
}

MultilingualG2PError MultilingualG2PError::decoderPredictionFailed() {
    return {Case::decoderPredictionFailed, {}, "Multilingual G2P decoder prediction failed."};
}

} // namespace sonqua
