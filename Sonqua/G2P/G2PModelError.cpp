/*
 * Pairs each error case with its fixed description text, and keeps the caller's bare message
 * separately for the two loading cases.
 */
#include "Sonqua/G2P/G2PModelError.h"

namespace sonqua {

G2PModelError G2PModelError::vocabLoadFailed(std::string message) {
    // Must be built before the message is moved from in the next statement, or the description
    // could lose its detail.
    std::string description = "Failed to load G2P g2p_vocab.json: " + message;
    return {Case::vocabLoadFailed, std::move(message), description};
}

G2PModelError G2PModelError::modelLoadFailed(std::string message) {
    std::string description = "Failed to load G2P CoreML model: " + message;
    return {Case::modelLoadFailed, std::move(message), description};
}

G2PModelError G2PModelError::encoderPredictionFailed() {
    return {Case::encoderPredictionFailed, {}, "G2P encoder prediction failed."};
}

G2PModelError G2PModelError::decoderPredictionFailed() {
    return {Case::decoderPredictionFailed, {}, "G2P decoder prediction failed."};
}

} // namespace sonqua
