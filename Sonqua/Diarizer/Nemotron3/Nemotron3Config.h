#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sonqua {

// Everything about one Nemotron 3 diarization model variant: its fixed dimensions, the chunk geometry
// (core and context lengths in encoder frames), the FIFO and speaker-cache sizes carried between chunks,
// the speaker-cache compression thresholds and the model file. Each model file is exported for one chunk
// geometry, so a configuration and its file travel together; the presets are the combinations that exist.
struct Nemotron3Config {
    // Fixed by the model family.
    static constexpr int numSpeakers = 8;
    static constexpr int preEncoderDims = 512;
    // Mel frames per encoder frame (80 ms per encoder frame).
    static constexpr int subsamplingFactor = 8;
    static constexpr int melFeatures = 128;
    static constexpr int sampleRate = 16000;
    // High-resolution output frames per encoder frame.
    static constexpr int upsampleFactor = 8;
    // Marks an empty selection slot of the speaker-cache compression.
    static constexpr int maxIndex = 99999;
    // One output frame per mel frame with the fixed factors.
    static constexpr double outputFrameSeconds = 0.01;

    int chunkLen = 0;
    int chunkLeftContext = 0;
    int chunkRightContext = 0;
    int fifoLen = 0;
    int spkcacheLen = 0;
    // The fewest frames moved from the FIFO to the speaker cache at once.
    int spkcacheUpdatePeriod = 0;
    // Carried with the configuration; the speaker-cache update does not read it.
    float silenceThreshold = 0.2f;
    float predScoreThreshold = 0.25f;
    float scoresBoostLatest = 0.05f;
    float strongBoostRate = 0.75f;
    float weakBoostRate = 1.5f;
    float minPosScoresRate = 0.5f;
    int spkcacheSilFramesPerSpk = 1;
    bool debugMode = false;
    std::string modelFileName;
    bool splitGraph = false;

    Nemotron3Config(int chunkLen, int chunkLeftContext, int chunkRightContext, int fifoLen, int spkcacheLen,
                    int spkcacheUpdatePeriod, std::string modelFileName, bool splitGraph);

    static const Nemotron3Config& offline();
    static const Nemotron3Config& low();
    static const Nemotron3Config& veryLow();
    static const Nemotron3Config& ultraLow();
    static const Nemotron3Config& fast();
    static const Nemotron3Config& efficient();
    static const Nemotron3Config& fast24();
    static const Nemotron3Config& fast32();
    static const Nemotron3Config& fast128();

    // The configuration of a preset name, exact and case-sensitive; a name ending in "-int8" gives its
    // base preset with the quantized model file. Nothing for any other name.
    static std::optional<Nemotron3Config> preset(std::string_view name);

    int chunkEncFrames() const { return chunkLen + chunkLeftContext + chunkRightContext; }
    int chunkMelFrames() const { return chunkEncFrames() * subsamplingFactor; }
    // Speaker cache, FIFO and chunk frames the model sees at once.
    int packedFrames() const { return fifoLen + spkcacheLen + chunkEncFrames(); }
    // The repository folder holding the model file.
    std::string_view hubSubdirectory() const { return splitGraph ? "split" : "monolithic/v2"; }
    double chunkSeconds() const { return chunkLen * subsamplingFactor * 0.01; }
    double latencySeconds() const { return (chunkLen + chunkRightContext) * subsamplingFactor * 0.01; }

    friend bool operator==(const Nemotron3Config&, const Nemotron3Config&) = default;
};

} // namespace sonqua
