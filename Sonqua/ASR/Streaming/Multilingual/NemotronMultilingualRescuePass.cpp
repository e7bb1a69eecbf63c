/*
 * Prepares a blank span for a second decoding and moves what that decoding found into the
 * transcript. The second pass appends to the same transcript as the first, so a mark taken before
 * it separates the two. takeFound must run before splice: it removes the appended tail, and splice
 * then merges the tokens at the span's own position.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualRescuePass.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

namespace sonqua {

std::vector<float> NemotronMultilingualRescuePass::paddedAudio(const NemotronBlankRescue::Span& span,
                                                               std::size_t chunkSamples) {
    std::vector<float> audio = span.audio;
    // Rounds up to whole chunks, then adds one more. With chunks of 1000 samples, 2500 samples
    // become 3000 + 1000 = 4000, and an exact 2000 become 3000. chunkSamples must not be 0, since
    // it is a divisor.
    audio.resize((audio.size() + chunkSamples - 1) / chunkSamples * chunkSamples + chunkSamples, 0.0f);
    return audio;
}

NemotronMultilingualRescuePass::Found NemotronMultilingualRescuePass::takeFound(
    NemotronMultilingualTranscript& transcript, const NemotronMultilingualTranscript::Mark& mark,
    std::int64_t spanEndFrame, const std::set<std::int64_t>& langTagTokenIds) {
    Found found;
    auto& ids = transcript.tokenIds;
    auto& timings = transcript.tokenTimings;
    for (std::size_t i = mark.tokenIds; i < ids.size(); ++i) {
        if (!langTagTokenIds.contains(ids[i])) {
            found.ids.push_back(ids[i]);
        }
    }
    // A transcript shorter than the mark would make the iterator range invalid, so it yields no
    // timings.
    if (mark.tokenTimings < timings.size()) {
        found.timings.assign(timings.begin() + static_cast<std::ptrdiff_t>(mark.tokenTimings), timings.end());
    }
    NemotronBlankRescue::clampToSpanEnd(found.timings, spanEndFrame);
    // The minimum lets resize only shrink the lists; without it, a list shorter than the mark
    // would be filled up with zero ids or default timings.
    ids.resize(std::min(ids.size(), mark.tokenIds));
    timings.resize(std::min(timings.size(), mark.tokenTimings));
    return found;
}

bool NemotronMultilingualRescuePass::splice(NemotronBlankRescue& rescue,
                                            NemotronMultilingualTranscript& transcript, const Found& found,
                                            const NemotronBlankRescue::Span& span,
                                            const NemotronMultilingualTokenizer& tokenizer,
                                            const std::set<std::int64_t>& langTagTokenIds,
                                            const AppLogger& logger) {
    const std::string seconds = fmt::format("{:.2f}", static_cast<double>(span.audio.size()) / 16000.0);
    const bool lexical = std::any_of(found.ids.begin(), found.ids.end(), [&tokenizer](std::int64_t id) {
        return NemotronBlankRescue::containsLexicalContent(tokenizer.rawToken(id).value_or(""));
    });
    // With no ids this is false too, so an empty find leaves the transcript as takeFound cut it.
    if (!lexical) {
        logger.info(fmt::format("Blank-span rescue found no lexical content in a {}s span at frame {}",
                                seconds, span.startFrame));
        return false;
    }
    rescue.merge(transcript.tokenIds, transcript.tokenTimings, found.ids, found.timings, span.startFrame,
                 langTagTokenIds);
    logger.info(fmt::format("Blank-span rescue recovered {} token(s) from a {}s span at frame {}",
                            found.ids.size(), seconds, span.startFrame));
    return true;
}

} // namespace sonqua
