#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

#include "Platform/Concurrency/Clock.h"
#include "Sonqua/ASR/LongAudio/ChunkMerger.h"
#include "Sonqua/ASR/LongAudio/ChunkStartPlanner.h"
#include "Sonqua/ASR/LongAudio/ClampedSampleReader.h"
#include "Sonqua/ASR/LongAudio/DecodedToken.h"
#include "Sonqua/ASR/LongAudio/SeamPlanner.h"
#include "Sonqua/ASR/Manager/AsrManager.h"
#include "Sonqua/Audio/AudioSampleSource.h"
#include "Sonqua/Shared/ASRConstants.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Language.h"
#include "Sonqua/Shared/Recognition/ASRResult.h"
#include "Sonqua/Shared/Recognition/AsrModelVersion.h"
#include "Sonqua/Shared/Recognition/Vocabulary.h"

namespace sonqua {

// Recognition of a recording longer than one encoder pass: overlapping windows of the model's window
// length placed at quiet points, decoded in parallel on a pool of recognizer clones, merged at their
// seams, and gaps left at the seams decoded once more. A value: nothing in it changes after construction.
// Positions are sample indexes into the source; token timestamps are global encoder frames.
class ChunkProcessor {
public:
    using TokenIdSet = ChunkMerger::TokenIdSet;
    using CaseVariantMap = ChunkMerger::CaseVariantMap;
    using IndexedToken = ChunkMerger::IndexedToken;
    // Receives fractions in [0, 1].
    using ProgressHandler = std::function<void(double)>;

    // The window sizes for one model, in samples.
    struct ChunkLayout {
        std::int64_t chunkSamples = 0;
        std::int64_t strideSamples = 0;
        // Left context handed to every window after the first; 0 without mel-chunk context.
        std::int64_t melContextSamples = 0;
        // 0 when warm-up prefixes are off.
        std::int64_t warmupPrefixSamples = 0;

        friend bool operator==(const ChunkLayout&, const ChunkLayout&) = default;
    };

    // What one window task hands back to the driver.
    struct TaskResult {
        std::int64_t index = 0;
        std::vector<DecodedToken> tokens;
        std::int64_t workerIndex = 0;

        friend bool operator==(const TaskResult&, const TaskResult&) = default;
    };

    // Everything one window task decodes, prepared by the driver.
    struct WindowTask {
        int decoderLayers = 2;
        // The window's audio as read, unpadded; it may begin with a prefix of earlier audio.
        std::vector<float> samples;
        // Leading mel-context samples; 0 for the first window and with a warm-up prefix.
        std::int64_t contextSamples = 0;
        // Global sample index of the window's first decoder frame.
        std::int64_t chunkStart = 0;
        bool isLastChunk = false;
        // The model's window (AsrManager::windowSamples); shorter windows are padded to it when the model
        // pads.
        std::int64_t maxModelSamples = 240000;
        std::optional<Language> language;
        // Global frame from which tokens count as the window's own; only with a warm-up prefix.
        std::optional<std::int64_t> emitAfter;
        std::int64_t index = 0;
        std::int64_t workerIndex = 0;
    };

    // Throws std::invalid_argument for a null source or an overlap that is not finite or whose
    // sample count does not fit an integer.
    explicit ChunkProcessor(std::shared_ptr<const AudioSampleSource> sampleSource,
                            double overlapSeconds = 2.0, std::int64_t melContextSamples = 1280,
                            std::int64_t noMelWarmupPrefixFrames = 0);

    const std::shared_ptr<const AudioSampleSource>& sampleSource() const { return sampleSource_; }
    std::int64_t totalSamples() const { return totalSamples_; }
    const AppLogger& logger() const { return logger_; }
    double overlapSeconds() const { return overlapSeconds_; }
    std::int64_t melContextSamples() const { return melContextSamples_; }
    std::int64_t noMelWarmupPrefixFrames() const { return noMelWarmupPrefixFrames_; }

    // --- Planning; these read the source and pass its errors on.

    // `windowSamples` is the longest pass the model takes.
    ChunkLayout chunkLayout(bool melChunkContext, std::optional<AsrModelVersion> modelVersion,
                            std::int64_t windowSamples = ASRConstants::maxModelSamples) const;
    std::int64_t strideSamples(std::int64_t chunkSamples) const;
    // (0, false), then every multiple of the stride below the end.
    std::vector<ChunkStartDecision> regularChunkStarts(std::int64_t strideSamples) const;
    // The next two: a ChunkStartPlanner over this recording.
    std::vector<ChunkStartDecision> silenceAlignedChunkStarts(std::int64_t chunkSamples,
                                                              std::int64_t strideSamples,
                                                              bool canUseWarmupPrefix) const;
    std::int64_t speechEndSamples() const;
    // The driver's windows: a SeamPlanner over this recording.
    std::vector<PlannedWindow> plannedWindows(std::int64_t windowSamples, std::int64_t speechEnd,
                                              bool padded) const;

    // --- The driver.

    // Decodes the recording window by window on a pool of up to the manager's
    // parallelChunkConcurrency recognizers (the manager and clones of it), merges the windows,
    // repairs seam gaps when the configuration asks for it and assembles the result.
    // `startTime` is when the caller began, read from `clock`. Throws the source's and the
    // windows' errors and platform::CancellationError when `stop` is requested; windows still running are
    // cancelled and awaited first.
    ASRResult process(const AsrManager& manager, platform::Clock::TimePoint startTime,
                      const ProgressHandler& progressHandler = {},
                      std::optional<Language> language = std::nullopt, std::stop_token stop = {},
                      const platform::Clock& clock = *platform::SystemClock::shared()) const;

    // --- Decoding one window, each from a fresh decoder state; timestamps come back global.

    // The driver's window task. A window without samples decodes nothing and runs no model.
    static TaskResult decodeWindow(WindowTask task, const AsrManager& worker, std::stop_token stop = {});
    // Places a window itself (warm-up prefix, last-window extension, speech end), reads it and
    // decodes it. `chunkSamples` is the nominal length with any warm-up prefix.
    std::vector<DecodedToken> decodeOneChunk(std::int64_t chunkStart, std::int64_t chunkSamples,
                                             std::int64_t warmupSamples, std::int64_t speechEndSamples,
                                             const AsrManager& worker, int decoderLayers,
                                             std::int64_t maxModelSamples, std::optional<Language> language,
                                             std::stop_token stop = {}) const;

    // --- Merging: a ChunkMerger over this processor's overlap.

    std::vector<DecodedToken> mergeChunks(const std::vector<DecodedToken>& left,
                                          const std::vector<DecodedToken>& right,
                                          const std::optional<TokenIdSet>& spliceSafeTokenIds,
                                          const std::optional<CaseVariantMap>& caseVariantIds,
                                          std::optional<std::int64_t> rightOwnStart = std::nullopt) const;
    std::vector<DecodedToken> collapseSeamWordDuplicates(const std::vector<DecodedToken>& tokens,
                                                         const Vocabulary& vocabulary) const;
    static std::optional<TokenIdSet> spliceSafeTokenIds(const Vocabulary& vocabulary);
    static std::optional<CaseVariantMap> caseVariantCanonicalIds(const Vocabulary& vocabulary);
    static std::vector<DecodedToken> enforceMonotonicTimestamps(std::vector<DecodedToken> tokens);
    static bool isSpliceSafePiece(std::string_view piece);

    // --- Seam gap repair: a SeamGapRepairer over this recording.

    float adaptiveSpeechRmsThreshold() const;
    double speechLikeSeconds(std::int64_t from, std::int64_t to, float threshold) const;
    std::vector<DecodedToken> repairSeamGaps(std::vector<DecodedToken> tokens, const AsrManager& worker,
                                             int decoderLayers, std::int64_t maxModelSamples,
                                             double minGapSeconds, float speechRmsThreshold,
                                             const std::optional<TokenIdSet>& spliceSafeTokenIds,
                                             const Vocabulary& vocabulary, std::optional<Language> language,
                                             std::stop_token stop = {}) const;

private:
    // Reads this recording; valid while this processor is.
    ClampedSampleReader samples() const { return {*sampleSource_, totalSamples_}; }
    // The prefix of the window at `start` with its own `prefix`: the window that reaches the end ends after
    // the last speech and reaches back over audio its predecessor decoded, so that it still spans a whole
    // window, and its tokens before its own start are held back. Only where passes are padded to the window,
    // which makes that context free; a pass at its own length takes the rest and the seam's overlap.
    std::int64_t lastWindowPrefix(std::int64_t start, std::int64_t chunkSamples, std::int64_t prefix,
                                  std::int64_t speechEndSamples) const;
    std::vector<float> readSamples(std::int64_t begin, std::int64_t end) const;

    std::shared_ptr<const AudioSampleSource> sampleSource_;
    std::int64_t totalSamples_ = 0;
    AppLogger logger_;
    double overlapSeconds_ = 2.0;
    std::int64_t melContextSamples_ = 1280;
    std::int64_t noMelWarmupPrefixFrames_ = 0;
};

} // namespace sonqua
