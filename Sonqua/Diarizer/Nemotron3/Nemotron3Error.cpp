/*
 * Builds the three error cases, each with its own fixed prefix; the private constructor joins
 * prefix and message into the description, while message() still returns the message alone.
 */
#include "Sonqua/Diarizer/Nemotron3/Nemotron3Error.h"

namespace sonqua {

Nemotron3Error Nemotron3Error::modelLoadFailed(std::string message) {
    return {Case::modelLoadFailed, "Failed to load Nemotron 3 diarization model: ", std::move(message)};
}

Nemotron3Error Nemotron3Error::inferenceFailed(std::string message) {
    return {Case::inferenceFailed, "Nemotron 3 diarization inference failed: ", std::move(message)};
}

Nemotron3Error Nemotron3Error::invalidState(std::string message) {
    return {Case::invalidState, "Invalid Nemotron 3 diarization state: ", std::move(message)};
}

} // namespace sonqua
