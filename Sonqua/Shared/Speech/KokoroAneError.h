#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Sonqua/Shared/Speech/KokoroAneVariant.h"

namespace sonqua {

// The Kokoro engine's error, also thrown by the per-language converters of its front ends. Each case
// has one fixed description around the values it carries.
class KokoroAneError : public platform::Error {
public:
    enum class Case {
        modelNotLoaded,
        downloadFailed,
        vocabMissing,
        vocabParseFailed,
        voicePackMissing,
        voiceNotFound,
        invalidVoicePack,
        phonemeSequenceTooLong,
        inputProcessingFailed,
        acousticFramesExceedCap,
        predictionFailed,
        unexpectedOutputShape,
        nonFiniteModelOutput,
        audioConversionFailed,
    };

    // "KokoroAne model '<name>' not loaded. Call initialize() first."
    static KokoroAneError modelNotLoaded(std::string name);
    static KokoroAneError downloadFailed(std::string message);
    // "KokoroAne vocab.json not found at <path>."
    static KokoroAneError vocabMissing(std::filesystem::path file);
    // "KokoroAne vocab.json at <path> is malformed: <message>"
    static KokoroAneError vocabParseFailed(std::filesystem::path file, std::string message);
    static KokoroAneError voicePackMissing(std::filesystem::path file);
    // "... Available: " then the names joined with ", " (nothing after the blank when there are none).
    static KokoroAneError voiceNotFound(std::string voice, KokoroAneVariant variant,
                                        std::vector<std::string> available);
    static KokoroAneError invalidVoicePack(std::string message);
    // The maximum in the text is always 510.
    static KokoroAneError phonemeSequenceTooLong(std::int64_t count);
    static KokoroAneError inputProcessingFailed(std::string message);
    static KokoroAneError acousticFramesExceedCap(std::int64_t have, std::int64_t cap);
    // Keeps the underlying error; the description ends with the underlying one's.
    static KokoroAneError predictionFailed(std::string stage, std::exception_ptr underlying);
    static KokoroAneError unexpectedOutputShape(std::string stage, std::string expected, std::string got);
    static KokoroAneError nonFiniteModelOutput(std::string stage, std::string output);
    static KokoroAneError audioConversionFailed(std::string message);

    Case errorCase() const { return case_; }
    std::string errorDescription() const { return what(); }

    // The text a case carries: the model name, the message, the voice or the stage; empty otherwise.
    const std::string& message() const { return message_; }
    // vocabMissing, vocabParseFailed and voicePackMissing.
    const std::optional<std::filesystem::path>& file() const { return file_; }
    // voiceNotFound.
    const std::optional<KokoroAneVariant>& variant() const { return variant_; }
    const std::vector<std::string>& available() const { return details_; }
    // phonemeSequenceTooLong's count and acousticFramesExceedCap's have; the cap.
    std::int64_t count() const { return count_; }
    std::int64_t cap() const { return cap_; }
    // unexpectedOutputShape's expected and got, nonFiniteModelOutput's output: in that order.
    const std::vector<std::string>& details() const { return details_; }
    // predictionFailed.
    const std::exception_ptr& underlyingError() const { return underlying_; }
    const std::string& underlyingDescription() const { return underlyingDescription_; }

private:
    KokoroAneError(Case errorCase, const std::string& description) : Error(description), case_(errorCase) {}

    Case case_;
    std::string message_;
    std::optional<std::filesystem::path> file_;
    std::optional<KokoroAneVariant> variant_;
    std::vector<std::string> details_;
    std::int64_t count_ = 0;
    std::int64_t cap_ = 0;
    std::exception_ptr underlying_;
    std::string underlyingDescription_;
};

} // namespace sonqua
