/*
 * Decodes the first window once and a few more under three window layouts, then condenses those
 * probes into counts and confidence sums from which decide() picks a layout. The per-window token
 * lists gather in `kept` in window order: the shared first window, the chosen layout's probes,
 * then the rest decoded with that layout. They are merged from left to right, sorted by time and
 * unpacked into the result, so their order in `kept` matters. The decoding runs window by window
 * on one manager, with a cancellation check before each probe index and each later window.
 */
#include "Sonqua/ASR/LongAudio/DualDecodeArbitration.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fmt/format.h>
#include <limits>
#include <vector>

#include "Platform/Foundation/CancellationError.h"
#include "Platform/Text/DecimalText.h"
#include "Sonqua/ASR/Results/ASRResultAssembly.h"

namespace sonqua::DualDecodeArbitration {
namespace {

// A whole number of encoder frames: 187 × 1280 samples, 14.96 s.
constexpr std::int64_t windowSamples = 239360;
// Layout B's warm-up prefix: 7 encoder frames.
constexpr std::int64_t warmupCapSamples = 8960;
// Counts the windows probed after the first one; a shorter recording probes fewer.
constexpr std::int64_t probeWindows = 3;
constexpr double frameSeconds = 0.08;

using Tokens = std::vector<DecodedToken>;

void throwIfCancelled(const std::stop_token& stop) {
    if (stop.stop_requested()) {
        throw platform::CancellationError();
    }
}

float mean(float sum, std::int64_t count) {
    // Minus infinity makes a layout without tokens fail the confidence comparisons in decide(),
    // and avoids dividing by zero.
    return count >= 1 ? sum / static_cast<float>(count) : -std::numeric_limits<float>::infinity();
}

const char* letter(Layout layout) {
    return layout == Layout::A ? "A" : layout == Layout::B ? "B" : "C";
}

// Adds the confidences one by one to the running sum, in decoding order.
void addConfidences(float& sum, const Tokens& tokens) {
    for (const DecodedToken& token : tokens) {
        sum += token.confidence;
    }
}

// A tokens of `a` that `c` holds too, with the same id within `tolerance` frames.
std::int64_t agreeing(const Tokens& a, const Tokens& c, std::int64_t tolerance) {
    // This is not a one-to-one matching: an A token counts at most once, but one C token may
    // confirm several A tokens. The count therefore stays within A's token count and the agreement
    // within 1.
    return std::count_if(a.begin(), a.end(), [&](const DecodedToken& token) {
        return std::any_of(c.begin(), c.end(), [&](const DecodedToken& other) {
            return other.token == token.token && std::abs(other.timestamp - token.timestamp) <= tolerance;
        });
    });
}

} // namespace

// Takes the same figures that decide() was given: the counts come from them, the means and ratios
// from this decision.
std::string ProbeDecision::probeLine(const ProbeFigures& figures) const {
    using platform::decimalText;
    return fmt::format(
        "[dual-decode probe] A=(n={}, conf={}) B=(n={}, conf={}) C=(n={}, conf={}) B/A={} C/A={} "
        "C-agree={} -> {}",
        figures.tokensA, decimalText(meanA), figures.tokensB, decimalText(meanB), figures.tokensC,
        decimalText(meanC), decimalText(ratioB), decimalText(ratioC), decimalText(agreement), letter(choice));
}

ProbeDecision decide(const ProbeFigures& figures) {
    ProbeDecision decision;
    decision.meanA = mean(figures.confidenceSumA, figures.tokensA);
    decision.meanB = mean(figures.confidenceSumB, figures.tokensB);
    decision.meanC = mean(figures.confidenceSumC, figures.tokensC);
    // Leaves before the divisions below; the ratios and the agreement keep their initial 1, while
    // the means are already set for the log line.
    if (figures.tokensA == 0) {
        return decision; // A: nothing to compare with
    }
    const auto tokensA = static_cast<float>(figures.tokensA);
    decision.ratioB = static_cast<float>(figures.tokensB) / tokensA;
    decision.ratioC = static_cast<float>(figures.tokensC) / tokensA;
    decision.agreement = static_cast<float>(figures.agreeingTokens) / tokensA;
    // Both edges of the band count as inside: with a mean of 0.90 for A, C may lie from about 0.87
    // to 0.93.
    const float low = decision.meanA + -0.03f;
    const float high = decision.meanA + 0.03f;
    // C is tested first, so it wins even where B would qualify too. With 40 A tokens, 48 C tokens
    // give 1.2 and 30 agreeing ones give 0.75, which passes if C's mean is within the band.
    if (decision.ratioC >= 1.15f && decision.agreement >= 0.75f && low <= decision.meanC &&
        decision.meanC <= high) {
        decision.choice = Layout::C;
    } else if (decision.ratioB < 0.6f || decision.ratioB > 0.9f) {
        // Outside this range B's confidence is not looked at: 38 tokens against A's 40 give 0.95,
        // so A stays.
        decision.choice = Layout::A;
    } else {
        // A tie or a smaller lead goes to A: means of 0.90 and 0.92 choose B, 0.9000 and 0.9005
        // keep A.
        decision.choice = decision.meanA + 0.001f < decision.meanB ? Layout::B : Layout::A;
    }
    return decision;
}

ASRResult processWithDualDecodeArbitration(const ChunkProcessor& processor, const AsrManager& manager,
                                           std::span<const AsrManager* const> workers, int decoderLayers,
                                           std::int64_t maxModelSamples, platform::Clock::TimePoint startTime,
                                           const ChunkProcessor::ProgressHandler& progressHandler,
                                           std::optional<Language> language, std::stop_token stop,
                                           const platform::Clock& clock) {
    const AppLogger logger("ChunkProcessor");
    // The worker only decodes; the sample rate, the vocabulary and the result assembly still come
    // from `manager`.
    const AsrManager& worker = workers.empty() ? manager : *workers.front();
    const std::int64_t stride = processor.strideSamples(windowSamples);
    const std::int64_t speechEnd = processor.speechEndSamples();
    const std::vector<ChunkStartDecision> startsA =
        processor.silenceAlignedChunkStarts(windowSamples, stride, false);
    const std::vector<ChunkStartDecision> startsB =
        processor.silenceAlignedChunkStarts(windowSamples, stride, true);
    const std::vector<ChunkStartDecision> startsC = processor.regularChunkStarts(stride);
    const double duration =
        static_cast<double>(processor.totalSamples()) / static_cast<double>(manager.config().sampleRate);
    // Counts from the caller's start time, so work done before this call is included.
    const auto elapsed = [&] { return std::chrono::duration<double>(clock.now() - startTime).count(); };
    // An empty plan must leave here: the code below reads the first start and would compute a
    // probe count of -1.
    if (startsA.empty()) {
        return assembleASRResult(manager, {}, {}, {}, {}, duration, elapsed());
    }

    const auto decode = [&](std::int64_t start, std::int64_t prefix) {
        return processor.decodeOneChunk(start, windowSamples, prefix, speechEnd, worker, decoderLayers,
                                        maxModelSamples, language, stop);
    };
    const auto m = static_cast<std::int64_t>(startsA.size());
    const auto report = [&](std::int64_t windowsDone) {
        if (progressHandler) {
            // The total is layout A's window count, fixed before a layout is chosen; a layout with
            // more windows would pass it, hence the limit of 1.
            progressHandler(std::min(static_cast<double>(windowsDone) / static_cast<double>(m), 1.0));
        }
    };

    std::vector<Tokens> kept;
    kept.reserve(startsA.size());
    // Window 0 comes from A's plan without a prefix whichever layout wins, so the layouts differ
    // from index 1 on.
    kept.push_back(decode(startsA.front().start, 0));
    report(1);

    // The probe: windows 1 to k under each layout; a layout whose window is A's reuses A's result.
    const std::int64_t k = m >= probeWindows + 1 ? probeWindows : m - 1;
    // The three lists grow in step, one entry per probe index, so that entry j can be compared
    // across them. Five windows give k = 3 and two give k = 1; a single window gives k = 0, which
    // leaves the figures at zero and the choice at A.
    std::vector<Tokens> probeA, probeB, probeC;
    for (std::int64_t i = 1; i <= k; ++i) {
        throwIfCancelled(stop);
        const auto index = static_cast<std::size_t>(i);
        const ChunkStartDecision a = startsA[index];
        probeA.push_back(decode(a.start, 0));
        // A layout with fewer windows than A borrows A's result, which keeps the lists equally
        // long.
        if (index >= startsB.size()) {
            probeB.push_back(probeA.back());
        } else if (const ChunkStartDecision b = startsB[index]; b.useWarmupPrefix) {
            if (b.start >= warmupCapSamples) {
                // Decoded even where B starts at the same sample as A, because the prefix changes
                // the audio the window sees.
                probeB.push_back(decode(b.start, warmupCapSamples));
            } else if (b.start != 0 || a.start != 0) {
                // Fewer samples than the cap lie before this start, so the prefix takes them all:
                // a start at 5120 gets 5120 samples, 4 frames.
                probeB.push_back(decode(b.start, b.start));
            } else {
                probeB.push_back(probeA.back());
            }
        } else {
            probeB.push_back(b.start != a.start ? decode(b.start, 0) : probeA.back());
        }
        if (index >= startsC.size() || startsC[index].start == a.start) {
            probeC.push_back(probeA.back());
        } else {
            probeC.push_back(decode(startsC[index].start, 0));
        }
    }

    ProbeFigures figures;
    // Half the overlap, in frames: the agreement tolerance.
    const std::int64_t tolerance = static_cast<std::int64_t>(processor.overlapSeconds() / frameSeconds) / 2;
    // Window 0 is left out because the layouts share it. Agreement is counted between windows of
    // the same index, not across the whole probe.
    for (std::size_t j = 0; j < probeA.size(); ++j) {
        figures.tokensA += std::ssize(probeA[j]);
        figures.tokensB += std::ssize(probeB[j]);
        figures.tokensC += std::ssize(probeC[j]);
        figures.agreeingTokens += agreeing(probeA[j], probeC[j], tolerance);
        addConfidences(figures.confidenceSumA, probeA[j]);
        addConfidences(figures.confidenceSumB, probeB[j]);
        addConfidences(figures.confidenceSumC, probeC[j]);
    }
    const ProbeDecision decision = decide(figures);
    logger.debug(decision.probeLine(figures));

    // Not const, because the tokens are moved out below; the figures must be summed before that,
    // as moving empties the lists.
    std::vector<Tokens>& chosenProbe = decision.choice == Layout::A   ? probeA
                                       : decision.choice == Layout::B ? probeB
                                                                      : probeC;
    for (Tokens& tokens : chosenProbe) {
        kept.push_back(std::move(tokens));
    }
    if (k > 0) {
        // The probe advances the progress once, as k + 1 windows, however many extra decodes the
        // layouts needed.
        report(k + 1);
    }
    const std::vector<ChunkStartDecision>& chosen = decision.choice == Layout::A   ? startsA
                                                    : decision.choice == Layout::B ? startsB
                                                                                   : startsC;
    // Windows 0 to k are already in `kept`, so with k = 3 decoding resumes at index 4.
    for (auto i = static_cast<std::size_t>(k) + 1; i < chosen.size(); ++i) {
        throwIfCancelled(stop);
        const ChunkStartDecision next = chosen[i];
        // Follows the probe's prefix rule: a start at 5120 gets 5120 samples, one at 20000 gets
        // 8960.
        const std::int64_t prefix =
            decision.choice == Layout::B && next.useWarmupPrefix ? std::min(next.start, warmupCapSamples) : 0;
        kept.push_back(decode(next.start, prefix));
        report(static_cast<std::int64_t>(i) + 1);
    }

    Tokens tokens;
    const auto byTimestamp = [](const DecodedToken& a, const DecodedToken& b) {
        return a.timestamp < b.timestamp;
    };
    // One window has no seams, so sorting is enough; the stable sort keeps the decoding order of
    // tokens that share a frame.
    if (kept.size() == 1) {
        tokens = std::move(kept.front());
        std::stable_sort(tokens.begin(), tokens.end(), byTimestamp);
    } else {
        const Vocabulary vocabulary = manager.vocabulary();
        const auto spliceSafe = ChunkProcessor::spliceSafeTokenIds(vocabulary);
        const auto caseVariants = ChunkProcessor::caseVariantCanonicalIds(vocabulary);
        tokens = std::move(kept.front());
        for (std::size_t i = 1; i < kept.size(); ++i) {
            // Each step merges the next window into all that came before it, so the windows must
            // be in recording order.
            tokens = processor.mergeChunks(tokens, kept[i], spliceSafe, caseVariants);
        }
        // Sorting comes first so that the duplicate search receives the tokens in time order.
        std::stable_sort(tokens.begin(), tokens.end(), byTimestamp);
        tokens = processor.collapseSeamWordDuplicates(tokens, vocabulary);
    }
    // Read before the unpacking, so the reported time covers decoding and merging but not the
    // assembly.
    const double processingTime = elapsed();

    std::vector<int> ids;
    std::vector<std::int64_t> timestamps, durations;
    std::vector<float> confidences;
    for (const DecodedToken& token : tokens) {
        // The four lists stay parallel: one index describes one token in each of them.
        ids.push_back(token.token);
        timestamps.push_back(token.timestamp);
        confidences.push_back(token.confidence);
        durations.push_back(token.duration);
    }
    return assembleASRResult(manager, ids, timestamps, confidences, durations, duration, processingTime);
}

} // namespace sonqua::DualDecodeArbitration
