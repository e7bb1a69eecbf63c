#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Platform/ML/Model.h"
#include "Platform/ML/ModelConfiguration.h"
#include "Sonqua/ASR/Streaming/Unified/UnifiedConfig.h"
#include "Sonqua/ASR/Streaming/Unified/UnifiedMelExtractor.h"
#include "Sonqua/ASR/Streaming/Unified/UnifiedRnntDecoder.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Tokenizer.h"
#include "Sonqua/Shared/UnifiedEncoderPrecision.h"

namespace sonqua {

// What a Parakeet Unified recognizer holds once its model folder has loaded: the encoder (streaming
// or offline), the prediction and joint networks, the vocabulary, the decoder over them and the mel
// front end for the recognizer's window. Each is stored the moment its step succeeds; the front end
// comes last, so a failed load leaves the set not ready.
struct UnifiedModelSet {
    std::shared_ptr<platform::Model> encoder;
    std::shared_ptr<platform::Model> decoder;
    std::shared_ptr<platform::Model> jointDecision;
    std::shared_ptr<const Tokenizer> tokenizer;
    std::unique_ptr<UnifiedRnntDecoder> rnntDecoder;
    std::optional<UnifiedMelExtractor> swiftMel;

    // The encoder: `configuration` itself, except that an 8-bit encoder asked to run on all units runs
    // on the CPU and Neural Engine.
    static platform::ModelConfiguration
    encoderConfiguration(const platform::ModelConfiguration& configuration,
                         UnifiedEncoderPrecision precision);
    // The prediction and joint networks run on the CPU only, whatever the recognizer asks for.
    static platform::ModelConfiguration cpuOnlyConfiguration();
    // What the hub is asked for: none or "fp16" for a streaming set, "offline" or "offline-fp16".
    static std::optional<std::string> downloadVariant(bool offline, UnifiedEncoderPrecision precision);
    // The encoder file, the two networks and "vocab.json".
    static std::set<std::string> requiredFiles(const std::string& encoderFile);

    // Loads `encoderFile` and the rest from `folder`. `logger` reports an 8-bit encoder that fails to
    // load. Passes on the runtime's and the tokenizer's errors.
    void load(const std::filesystem::path& folder, const std::string& encoderFile,
              const UnifiedConfig& config, UnifiedEncoderPrecision precision,
              const platform::ModelConfiguration& configuration, std::int64_t windowSamples,
              const AppLogger& logger);
    void clear();
    bool ready() const { return encoder && decoder && jointDecision && rnntDecoder && swiftMel; }
};

} // namespace sonqua
