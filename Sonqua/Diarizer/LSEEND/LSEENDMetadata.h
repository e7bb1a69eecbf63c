#pragma once

#include <nlohmann/json_fwd.hpp>

namespace sonqua {

// The LS-EEND model's embedded configuration (the creator metadata entry "config"). Every field is
// required; sizes are frames, samples or units.
struct LSEENDMetadata {
    // Model output frames per chunk.
    int chunkSize = 0;
    float frameDurationSeconds = 0;
    // Speaker columns of the output probabilities.
    int maxSpeakers = 0;
    int sampleRate = 0;
    // Speaker slots of the decoder memory.
    int maxNspks = 0;
    int hopLength = 0;
    int winLength = 0;
    int nMels = 0;
    // Mel frames of left context around each chunk.
    int contextSize = 0;
    // Mel frames per model frame.
    int subsampling = 0;
    // The model's output delay in model frames: warm-up frames at the start of a stream.
    int convDelay = 0;
    int nUnits = 0;
    int nHeads = 0;
    int encNLayers = 0;
    int decNLayers = 0;
    int convKernelSize = 0;

    // Mel frames of one model input: (chunkSize − 1) × subsampling + 2 × contextSize + 1.
    int melFrames() const { return (chunkSize - 1) * subsampling + 2 * contextSize + 1; }
    // The smallest power of two not below winLength (0 for 0).
    int nFFT() const;
    // nUnits ÷ nHeads; 0 without heads.
    int headDim() const { return nHeads > 0 ? nUnits / nHeads : 0; }

    // Reads the 16 fields by name; snake_case keys ("enc_n_layers") count as their camel-case form.
    // A missing field, a wrong type or a negative size throws nlohmann::json::exception.
    static LSEENDMetadata fromJSON(const nlohmann::json& json);
    // The 16 fields in declaration order, under their field names.
    nlohmann::ordered_json toJSON() const;

    friend bool operator==(const LSEENDMetadata&, const LSEENDMetadata&) = default;
};

} // namespace sonqua
