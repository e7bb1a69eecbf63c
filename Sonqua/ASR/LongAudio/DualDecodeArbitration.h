#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

#include "Platform/Concurrency/Clock.h"
#include "Sonqua/ASR/LongAudio/ChunkProcessor.h"
#include "Sonqua/ASR/Manager/AsrManager.h"
#include "Sonqua/Shared/Language.h"
#include "Sonqua/Shared/Recognition/ASRResult.h"

// A second way of decoding long audio, for clients that switch it on in their configuration: three
// window layouts (A: windows at quiet points; B: the same with warm-up prefixes; C: a fixed grid) are
// tried on the first windows of the recording, one is chosen by a fixed rule from how many tokens each
// yields, how confident they are and how well C agrees with A, and the rest of the recording is decoded
// with that layout alone, one window after another.
namespace sonqua::DualDecodeArbitration {

enum class Layout { A, B, C };

// What the probe windows yielded under each layout.
struct ProbeFigures {
    std::int64_t tokensA = 0;
    std::int64_t tokensB = 0;
    std::int64_t tokensC = 0;
    float confidenceSumA = 0;
    float confidenceSumB = 0;
    float confidenceSumC = 0;
    // A tokens that C's window of the same probe index also holds, with the same id, close in time.
    std::int64_t agreeingTokens = 0;
};

// The figures the rule compares (in single precision) and its choice.
struct ProbeDecision {
    float meanA = 0;
    float meanB = 0;
    float meanC = 0;
    float ratioB = 1;
    float ratioC = 1;
    float agreement = 1;
    Layout choice = Layout::A;

    // The debug line: "[dual-decode probe] A=(n=…, conf=…) B=(…) C=(…) B/A=… C/A=… C-agree=… -> A".
    std::string probeLine(const ProbeFigures& figures) const;
};

// C when it yields at least 15% more tokens than A, agrees on at least 75% of A's tokens and its mean
// confidence lies within 0.03 of A's; otherwise B when it yields 60% to 90% of A's tokens with a mean
// confidence above A's by more than 0.001; otherwise A (also when A yielded nothing).
ProbeDecision decide(const ProbeFigures& figures);

// Decodes the recording of `processor` as described above on the first of `workers` (or `manager`
// when there are none), reporting progress as windows of layout A's count, and assembles the result.
// Throws the source's and the windows' errors, and platform::CancellationError when `stop` is requested
// before a probe index or a later window.
ASRResult processWithDualDecodeArbitration(const ChunkProcessor& processor, const AsrManager& manager,
                                           std::span<const AsrManager* const> workers, int decoderLayers,
                                           std::int64_t maxModelSamples, platform::Clock::TimePoint startTime,
                                           const ChunkProcessor::ProgressHandler& progressHandler,
                                           std::optional<Language> language, std::stop_token stop = {},
                                           const platform::Clock& clock = *platform::SystemClock::shared());

} // namespace sonqua::DualDecodeArbitration
