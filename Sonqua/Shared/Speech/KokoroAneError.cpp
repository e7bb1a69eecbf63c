/*
 * Builds the error values of the Kokoro engine, one factory per case. A factory first composes the
 * full description, which the private constructor hands to the base class, and then moves its
 * arguments into the fields that the accessors read. The fields are shared between cases, so what
 * message_, details_ or count_ means depends on errorCase(), and fields a case does not set keep
 * their empty or zero defaults.
 */
#include "Sonqua/Shared/Speech/KokoroAneError.h"

#include "Sonqua/Shared/Download/ErrorDescription.h"
#include "Sonqua/Shared/Speech/TextPieces.h"

namespace sonqua {

KokoroAneError KokoroAneError::modelNotLoaded(std::string name) {
    // The description copies the name, so it has to be composed before the name is moved away
    // below; the other factories keep the same order.
    KokoroAneError error(Case::modelNotLoaded,
                         "KokoroAne model '" + name + "' not loaded. Call initialize() first.");
    error.message_ = std::move(name);
    return error;
}

KokoroAneError KokoroAneError::downloadFailed(std::string message) {
    KokoroAneError error(Case::downloadFailed, "KokoroAne download failed: " + message);
    error.message_ = std::move(message);
    return error;
}

// The path goes into file_ and message_ stays empty, so a caller that wants the location reads
// file() rather than message().
KokoroAneError KokoroAneError::vocabMissing(std::filesystem::path file) {
    KokoroAneError error(Case::vocabMissing, "KokoroAne vocab.json not found at " + file.string() + ".");
    error.file_ = std::move(file);
    return error;
}

// Fills both file_ and message_: the message holds only the parse reason, while the description
// holds the path as well.
KokoroAneError KokoroAneError::vocabParseFailed(std::filesystem::path file, std::string message) {
    KokoroAneError error(Case::vocabParseFailed,
                         "KokoroAne vocab.json at " + file.string() + " is malformed: " + message);
    error.file_ = std::move(file);
    error.message_ = std::move(message);
    return error;
}

KokoroAneError KokoroAneError::voicePackMissing(std::filesystem::path file) {
    KokoroAneError error(Case::voicePackMissing, "KokoroAne voice pack not found at " + file.string() + ".");
    error.file_ = std::move(file);
    return error;
}

// The voice names end up in details_, the same field that available() and details() both return.
// An empty list is accepted and leaves the description ending after "Available: ".
KokoroAneError KokoroAneError::voiceNotFound(std::string voice, KokoroAneVariant variant,
                                             std::vector<std::string> available) {
    KokoroAneError error(Case::voiceNotFound, "KokoroAne voice '" + voice + "' is not available for the " +
                                                  std::string(variant.rawValue()) + " variant. Available: " +
                                                  TextPieces::joined(available, ", "));
    error.message_ = std::move(voice);
    error.variant_ = variant;
    error.details_ = std::move(available);
    return error;
}

KokoroAneError KokoroAneError::invalidVoicePack(std::string message) {
    KokoroAneError error(Case::invalidVoicePack, "KokoroAne voice pack is invalid: " + message);
    error.message_ = std::move(message);
    return error;
}

// The limit is part of the wording and is not compared with the count here: 600 gives "has 600
// characters (max 510)." A caller that changes its limit has to change this text too.
KokoroAneError KokoroAneError::phonemeSequenceTooLong(std::int64_t count) {
    KokoroAneError error(Case::phonemeSequenceTooLong, "KokoroAne phoneme sequence has " +
                                                           std::to_string(count) + " characters (max 510).");
    error.count_ = count;
    return error;
}

KokoroAneError KokoroAneError::inputProcessingFailed(std::string message) {
    KokoroAneError error(Case::inputProcessingFailed, "KokoroAne input processing failed: " + message);
    error.message_ = std::move(message);
    return error;
}

// Shares count_ with phonemeSequenceTooLong, here for the frames produced; cap_ is set by this
// case alone.
KokoroAneError KokoroAneError::acousticFramesExceedCap(std::int64_t have, std::int64_t cap) {
    KokoroAneError error(Case::acousticFramesExceedCap,
                         "KokoroAne PostAlbert produced T_a=" + std::to_string(have) +
                             " frames > MAX_FRAMES=" + std::to_string(cap) + ". Chunk the input.");
    error.count_ = have;
    error.cap_ = cap;
    return error;
}

// The underlying error's text is taken once, while the pointer is still held by the parameter, and
// serves both the description and underlyingDescription_. The stage goes into message_.
KokoroAneError KokoroAneError::predictionFailed(std::string stage, std::exception_ptr underlying) {
    std::string underlyingDescription = localizedDescription(underlying);
    KokoroAneError error(Case::predictionFailed,
                         "KokoroAne stage '" + stage + "' failed: " + underlyingDescription);
    error.message_ = std::move(stage);
    error.underlying_ = std::move(underlying);
    error.underlyingDescription_ = std::move(underlyingDescription);
    return error;
}

KokoroAneError KokoroAneError::unexpectedOutputShape(std::string stage, std::string expected,
                                                     std::string got) {
    KokoroAneError error(Case::unexpectedOutputShape, "KokoroAne stage '" + stage +
                                                          "' returned unexpected shape (expected " +
                                                          expected + ", got " + got + ").");
    error.message_ = std::move(stage);
    // The order is fixed: details()[0] is the expected shape and details()[1] the one received.
    error.details_ = {std::move(expected), std::move(got)};
    return error;
}

// The stage goes into message_ and the output's name becomes the single element of details_.
KokoroAneError KokoroAneError::nonFiniteModelOutput(std::string stage, std::string output) {
    KokoroAneError error(Case::nonFiniteModelOutput,
                         "KokoroAne stage '" + stage + "' returned non-finite values in '" + output + "'. " +
                             "The CoreML runtime mis-executed the model on this OS (seen on iOS 27 betas, " +
                             "a known runtime fault).");
    error.message_ = std::move(stage);
    error.details_ = {std::move(output)};
    return error;
}

KokoroAneError KokoroAneError::audioConversionFailed(std::string message) {
    KokoroAneError error(Case::audioConversionFailed, "KokoroAne audio conversion failed: " + message);
    error.message_ = std::move(message);
    return error;
}

} // namespace sonqua
