/*
 * Looks between neighbouring tokens for long gaps with enough loud audio, decodes a window around
 * each and puts the tokens that survive filtering into the list. The loudness level is a parameter
 * of repairSeamGaps; adaptiveSpeechRmsThreshold can derive one from the recording. For a gap that
 * passes speechLikeSeconds, gapTokens does the decoding and trims what the tokens beside the gap
 * already say. Insertions are sorted in after each pass, and the next pass examines the gaps that
 * remain. The tokens must arrive in time order, since gaps are measured between list neighbours.
 */
#include "Sonqua/ASR/LongAudio/SeamGapRepairer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include <fmt/format.h>

#include "Platform/Foundation/CancellationError.h"
#include "Platform/Text/CaseMapping.h"
#include "Sonqua/ASR/LongAudio/FrameMath.h"
#include "Sonqua/ASR/LongAudio/WindowInference.h"

namespace sonqua {

namespace {

// Later passes reach the smaller gaps that earlier insertions leave behind.
constexpr int maxPasses = 3;
// Counted over all passes of a call. With up to two windows per gap, this bounds the extra decodes
// at 64.
constexpr int maxTriedGaps = 32;
constexpr double minSpeechSeconds = 0.5;
// A decoded token this close to the neighbour it repeats is that neighbour decoded again.
constexpr std::int64_t neighbourRepeatFrames = 6;
constexpr float thresholdPercentile = 0.75f;
constexpr float thresholdScale = 0.3f;
constexpr float minimumThreshold = 0.0005f;
constexpr float maximumThreshold = 0.008f;
// Blocks read at once by the whole-recording threshold pass.
constexpr std::int64_t blocksPerRead = 256;

std::int64_t endFrame(const DecodedToken& token) {
    // A token without a duration still fills one frame: at frame 100 it ends at 101, with a
    // duration of 5 at 105.
    return token.timestamp + std::max<std::int64_t>(token.duration, 1);
}

const std::string* piece(const Vocabulary& vocabulary, int token) {
    const auto entry = vocabulary.find(token);
    // Points into the caller's vocabulary, so it is valid only as long as that entry; null for an
    // unknown id.
    return entry == vocabulary.end() ? nullptr : &entry->second;
}

// A token made only of punctuation and symbols, which an anchor moves over.
bool isPunctuationOnly(const Vocabulary& vocabulary, const DecodedToken& token) {
    const std::string* text = piece(vocabulary, token.token);
    // An unknown or empty piece counts as a word, so an anchor stops at it.
    return text != nullptr && !text->empty() && ChunkMerger::isSpliceSafePiece(*text);
}

bool repeats(const Vocabulary& vocabulary, const DecodedToken& token, const DecodedToken& anchor) {
    // Equal ids match even without a vocabulary entry; different ids match when their pieces
    // differ only in case, such as "The" and "the".
    if (token.token == anchor.token) {
        return true;
    }
    const std::string* first = piece(vocabulary, token.token);
    const std::string* second = piece(vocabulary, anchor.token);
    return first != nullptr && second != nullptr &&
           platform::lowercased(*first) == platform::lowercased(*second);
}

bool isNearRepeat(const Vocabulary& vocabulary, const DecodedToken& token, const DecodedToken& anchor) {
    // With the anchor at frame 100, the same piece at 106 is a repeat, while at 107 it counts as
    // said again.
    return repeats(vocabulary, token, anchor) &&
           std::abs(token.timestamp - anchor.timestamp) <= neighbourRepeatFrames;
}

} // namespace

SeamGapRepairer::SeamGapRepairer(const ClampedSampleReader& reader, const AppLogger& logger)
    : reader_(reader), logger_(logger) {}

float SeamGapRepairer::adaptiveSpeechRmsThreshold() const {
    std::vector<float> levels;
    std::vector<float> buffer;
    // The division drops a last partial block, so what it holds does not affect the threshold.
    const std::int64_t wholeBlocks = reader_.totalSamples() / frameSamples;
    for (std::int64_t block = 0; block < wholeBlocks; block += blocksPerRead) {
        // 600 blocks are read as 256, 256 and 88, so the sample buffer stays at 327680 samples or
        // fewer however long the recording is.
        const std::int64_t count = std::min(blocksPerRead, wholeBlocks - block);
        buffer.assign(static_cast<std::size_t>(count * frameSamples), 0.0f);
        reader_.source().copySamples(buffer, block * frameSamples, count * frameSamples);
        for (std::int64_t i = 0; i < count; ++i) {
            const float sum = sumOfSquares(std::span<const float>(buffer).subspan(
                static_cast<std::size_t>(i * frameSamples), static_cast<std::size_t>(frameSamples)));
            // Blocks of pure zeros are left out, or long digital silence would pull the percentile
            // down.
            if (sum > 0) {
                levels.push_back(std::sqrt(sum / static_cast<float>(frameSamples)));
            }
        }
    }
    // Also reached by a recording shorter than one block.
    if (levels.empty()) {
        return maximumThreshold;
    }
    std::sort(levels.begin(), levels.end());
    const std::size_t n = levels.size();
    // Ten levels give floor(7.5), index 7 of the sorted list.
    const auto position =
        std::min(n - 1, static_cast<std::size_t>(std::floor(thresholdPercentile * static_cast<float>(n))));
    // A level of 0.01 gives 0.003; 0.05 gives 0.015, cut to 0.008; 0.001 gives 0.0003, raised to
    // 0.0005.
    return std::min(std::max(levels[position] * thresholdScale, minimumThreshold), maximumThreshold);
}

double SeamGapRepairer::speechLikeSeconds(std::int64_t from, std::int64_t to, float threshold) const {
    std::int64_t speechBlocks = 0;
    std::vector<float> block(static_cast<std::size_t>(frameSamples));
    // Blocks are laid out from the start of the span and a partial one at its end is ignored. `to`
    // is not limited here: repairSeamGaps cuts it to the recording first.
    for (std::int64_t begin = std::max<std::int64_t>(from, 0); begin + frameSamples <= to;
         begin += frameSamples) {
        std::fill(block.begin(), block.end(), 0.0f);
        reader_.source().copySamples(block, begin, frameSamples);
        // Loud blocks need not be adjacent, so scattered short sounds add up.
        if (rms(block) > threshold) {
            ++speechBlocks;
        }
    }
    return static_cast<double>(speechBlocks) * ASRConstants::secondsPerEncoderFrame;
}

std::vector<DecodedToken>
SeamGapRepairer::repairSeamGaps(std::vector<DecodedToken> tokens, const AsrManager& worker, int decoderLayers,
                                std::int64_t maxModelSamples, double minGapSeconds, float speechRmsThreshold,
                                const std::optional<ChunkMerger::TokenIdSet>& spliceSafeTokenIds,
                                const Vocabulary& vocabulary, std::optional<Language> language,
                                std::stop_token stop) const {
    // The cast drops the fraction: 1.5 s is 18.75 frames and becomes 18. Shorter settings are
    // raised to 2 frames.
    const std::int64_t minGapFrames = std::max<std::int64_t>(
        2, static_cast<std::int64_t>(minGapSeconds / ASRConstants::secondsPerEncoderFrame));
    // Whole frames, kept at least one mel hop below the model's limit unless that would leave less
    // than one frame.
    const std::int64_t repairWindow =
        std::max(frameSamples, floorToFrame(maxModelSamples - ASRConstants::melHopSize));
    // Gaps are known by their start frame, so one that was decoded without success is not decoded
    // again. If a token ending at frame 150 lands in a gap from 100 to 200, the rest from 150 has
    // a new start and can be tried.
    std::set<std::int64_t> attempted;
    int tried = 0;
    for (int pass = 0; pass < maxPasses && tokens.size() >= 2; ++pass) {
        std::vector<DecodedToken> inserted;
        for (std::size_t i = 0; i + 1 < tokens.size() && tried < maxTriedGaps; ++i) {
            const std::int64_t gapStart = endFrame(tokens[i]);
            const std::int64_t gapEnd = tokens[i + 1].timestamp;
            // The cheap tests come before any audio is read; overlapping tokens give a negative
            // length and are skipped here.
            if (gapEnd - gapStart < minGapFrames || attempted.contains(gapStart)) {
                continue;
            }
            const std::int64_t begin = gapStart * frameSamples;
            const std::int64_t end = std::min(reader_.totalSamples(), gapEnd * frameSamples);
            // Seven loud blocks, 0.56 s, are enough and six, 0.48 s, are not. A gap refused here
            // uses up none of the 32 tries.
            if (begin >= end || speechLikeSeconds(begin, end, speechRmsThreshold) < minSpeechSeconds) {
                continue;
            }
            if (stop.stop_requested()) {
                throw platform::CancellationError();
            }
            attempted.insert(gapStart);
            std::vector<DecodedToken> found =
                gapTokens(tokens, i, gapStart, gapEnd, repairWindow, worker, decoderLayers, maxModelSamples,
                          spliceSafeTokenIds, vocabulary, language, stop);
            ++tried;
            // Collected aside, because inserting now would shift the indices and neighbours this
            // pass still walks over.
            inserted.insert(inserted.end(), found.begin(), found.end());
        }
        // An unchanged list would only offer the same gaps again.
        if (inserted.empty()) {
            break;
        }
        tokens.insert(tokens.end(), inserted.begin(), inserted.end());
        // The stable sort puts a token that was already there ahead of an inserted one on the same
        // frame.
        std::stable_sort(tokens.begin(), tokens.end(), [](const DecodedToken& a, const DecodedToken& b) {
            return a.timestamp < b.timestamp;
        });
    }
    return tokens;
}

// Returns what the first successful window yields; the second is decoded only when the first is
// skipped or leaves nothing after filtering.
std::vector<DecodedToken> SeamGapRepairer::gapTokens(
    const std::vector<DecodedToken>& tokens, std::size_t gapIndex, std::int64_t gapStartFrame,
    std::int64_t gapEndFrame, std::int64_t repairWindow, const AsrManager& worker, int decoderLayers,
    std::int64_t maxModelSamples, const std::optional<ChunkMerger::TokenIdSet>& spliceSafeTokenIds,
    const Vocabulary& vocabulary, std::optional<Language> language, const std::stop_token& stop) const {
    const std::int64_t begin = gapStartFrame * frameSamples;
    const std::int64_t end = std::min(reader_.totalSamples(), gapEndFrame * frameSamples);
    const auto inSet = [&](const DecodedToken& token) {
        return spliceSafeTokenIds && spliceSafeTokenIds->contains(token.token);
    };

    // Anchors move over punctuation to the words next to the gap.
    std::size_t before = gapIndex;
    // Both walks stop at the ends of the list, so the anchors are valid indices even if only
    // punctuation lies there.
    while (before > 0 && isPunctuationOnly(vocabulary, tokens[before])) {
        --before;
    }
    std::size_t after = gapIndex + 1;
    while (after + 1 < tokens.size() && isPunctuationOnly(vocabulary, tokens[after])) {
        ++after;
    }

    // First a window that begins at the gap, then one centred on it.
    for (const std::int64_t candidate : {begin, (begin + end) / 2 - repairWindow / 2}) {
        // The start moves back so that a full window fits, is then raised to 0 for a short
        // recording, and last rounded down to a frame. With 100000 samples and a window of 38400,
        // a candidate at 80000 becomes 61600, then 61440, which is frame 48.
        const std::int64_t candidateStart = floorToFrame(
            std::max<std::int64_t>(0, std::min(reader_.totalSamples() - repairWindow, candidate)));
        const std::int64_t candidateEnd = std::min(reader_.totalSamples(), candidateStart + repairWindow);
        if (candidateStart >= candidateEnd) {
            continue;
        }
        TdtDecodingOptions options;
        options.isLastChunk = candidateStart + repairWindow >= reader_.totalSamples();
        // The division is exact because the start was rounded to a frame. The offset puts the
        // decoded timestamps on the recording's axis, where they can be compared with the gap.
        options.globalFrameOffset = candidateStart / frameSamples;
        options.language = language;
        const auto result = WindowInference::run(worker, reader_.read(candidateStart, candidateEnd), 0,
                                                 options, decoderLayers, maxModelSamples, stop);
        // A misaligned decode yields nothing here rather than failing the whole transcription.
        const std::vector<DecodedToken> decoded =
            WindowInference::tokens(result).value_or(std::vector<DecodedToken>{});

        std::vector<DecodedToken> kept;
        for (const DecodedToken& token : decoded) {
            // Both edges are left out: a gap from frame 100 to 110 accepts frames 101 to 108.
            if (token.timestamp > gapStartFrame && token.timestamp < gapEndFrame - 1) {
                kept.push_back(token);
            }
        }
        auto first = kept.begin();
        auto last = kept.end();
        // The insertion starts at a word boundary.
        if (spliceSafeTokenIds) {
            first = std::find_if(first, last, inSet);
        }
        // Only repeats at the edges are dropped; the same word further inside the gap stays.
        while (first != last && isNearRepeat(vocabulary, *first, tokens[before])) {
            ++first;
        }
        while (first != last && isNearRepeat(vocabulary, *(last - 1), tokens[after])) {
            --last;
        }
        // ...and at a real word, not at punctuation.
        if (spliceSafeTokenIds) {
            // Searched again because dropping repeats can leave the rest of a word, or
            // punctuation, in front.
            first = std::find_if(first, last, [&](const DecodedToken& token) {
                return inSet(token) && !isPunctuationOnly(vocabulary, token);
            });
        }
        if (first == last) {
            continue;
        }
        std::vector<DecodedToken> found(first, last);
        logger_.info(fmt::format("Seam-gap repair: recovered {} tokens in {:.2f}s\u2013{:.2f}s gap",
                                 found.size(),
                                 static_cast<double>(gapStartFrame) * ASRConstants::secondsPerEncoderFrame,
                                 static_cast<double>(gapEndFrame) * ASRConstants::secondsPerEncoderFrame));
        return found;
    }
    // The caller has already marked this gap as attempted, so an empty result still counts as a
    // try.
    return {};
}

} // namespace sonqua
