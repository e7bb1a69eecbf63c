/*
 * Loads and holds what a Parakeet Unified recognizer runs on: three networks, the tokenizer, the
 * decoding loop and the mel front end. The helpers choose the compute units, the download variant
 * and the files needed; load() then fills the members in order, and clear() empties them.
 */
#include "Sonqua/ASR/Streaming/Unified/UnifiedModelSet.h"

#include "Sonqua/Shared/Catalogue/ModelNames/Recognizers.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"

namespace sonqua {

namespace fs = std::filesystem;
namespace Names = ModelNames::ParakeetUnified;

platform::ModelConfiguration
UnifiedModelSet::encoderConfiguration(const platform::ModelConfiguration& configuration,
                                      UnifiedEncoderPrecision precision) {
    // Only int8 combined with all units is redirected; any other choice of the caller passes
    // through unchanged. The replacement starts from a default configuration, so the caller's
    // other settings do not carry over.
    if (precision == UnifiedEncoderPrecision::int8 &&
        configuration.computeUnits == platform::ComputeUnits::all) {
        platform::ModelConfiguration neuralEngine;
        neuralEngine.computeUnits = platform::ComputeUnits::cpuAndNeuralEngine;
        return neuralEngine;
    }
    return configuration;
}

platform::ModelConfiguration UnifiedModelSet::cpuOnlyConfiguration() {
    platform::ModelConfiguration cpuOnly;
    cpuOnly.computeUnits = platform::ComputeUnits::cpuOnly;
    return cpuOnly;
}

std::optional<std::string> UnifiedModelSet::downloadVariant(bool offline, UnifiedEncoderPrecision precision) {
    const bool fp16 = precision == UnifiedEncoderPrecision::fp16;
    if (offline) {
        return fp16 ? "offline-fp16" : "offline";
    }
    // The int8 streaming set has no variant name. The optional is spelled out because a string
    // literal and nullopt share no common type.
    return fp16 ? std::optional<std::string>("fp16") : std::nullopt;
}

std::set<std::string> UnifiedModelSet::requiredFiles(const std::string& encoderFile) {
    return {encoderFile, std::string(Names::decoderFile), std::string(Names::jointDecisionFile),
            std::string(Names::vocab)};
}

void UnifiedModelSet::load(const fs::path& folder, const std::string& encoderFile,
                           const UnifiedConfig& config, UnifiedEncoderPrecision precision,
                           const platform::ModelConfiguration& configuration, std::int64_t windowSamples,
                           const AppLogger& logger) {
    // The decoder and joint networks run on the CPU whatever configuration the caller passes; that
    // one reaches the encoder alone.
    const auto cpuOnly = cpuOnlyConfiguration();
    try {
        // Members are assigned one by one, so an error further down leaves the earlier ones
        // already replaced.
        encoder = platform::Model::load(folder / encoderFile, encoderConfiguration(configuration, precision));
    } catch (...) {
        if (precision == UnifiedEncoderPrecision::int8) {
            logger.error(
                "int8 unified encoder failed to load. On some A-series chips (A16 verified) it cannot "
                "build an execution plan on any compute unit even from an intact download — retry with "
                "encoderPrecision: .fp16. Underlying error: " +
                localizedDescription(std::current_exception()));
        }
        // Rethrows the original exception, so callers see the same error with or without the
        // logged hint.
        throw;
    }
    decoder = platform::Model::load(folder / std::string(Names::decoderFile), cpuOnly);
    jointDecision = platform::Model::load(folder / std::string(Names::jointDecisionFile), cpuOnly);
    tokenizer = std::make_shared<const Tokenizer>(folder / std::string(Names::vocab));
    // Built only now because it takes both networks loaded above.
    rnntDecoder = std::make_unique<UnifiedRnntDecoder>(decoder, jointDecision, config);
    // Fixes the window length: features() later refuses a window of any other size.
    swiftMel.emplace(static_cast<int>(config.melFeatures), windowSamples);
}

// Empties every member that load() assigns, so the set can be loaded again afterwards.
void UnifiedModelSet::clear() {
    encoder.reset();
    decoder.reset();
    jointDecision.reset();
    tokenizer.reset();
    rnntDecoder.reset();
    swiftMel.reset();
}

} // namespace sonqua
