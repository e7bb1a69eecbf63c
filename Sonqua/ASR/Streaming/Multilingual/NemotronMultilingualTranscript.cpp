/*
 * Records what a stream emits and turns it into text and timings. A caller takes a mark before a
 * chunk, appends each emitted token, and cuts back to the mark if the chunk fails. The language is
 * recorded once, from the first tag appended or else from decoding all the ids.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualTranscript.h"

#include <algorithm>

namespace sonqua {

namespace {

// One encoder frame: 1280 samples at 16 kHz.
constexpr double secondsPerEncoderFrame = 0.08;

// The piece a language tag decodes to, with its brackets.
std::optional<std::string> tagPiece(const NemotronMultilingualTokenizer& tokenizer, std::int64_t tokenId) {
    // The tokenizer's own tag set decides the branch: a tag it knows comes back as a language
    // without brackets, while an id it takes for text comes back as text.
    const std::int64_t ids[] = {tokenId};
    auto decoded = tokenizer.decode(ids);
    if (decoded.detectedLanguage) {
        return "<" + *decoded.detectedLanguage + ">";
    }
    if (!decoded.text.empty()) {
        return decoded.text;
    }
    return std::nullopt;
}

} // namespace

NemotronMultilingualTranscript::Mark NemotronMultilingualTranscript::mark() const {
    return {tokenIds.size(), tokenTimings.size(), firstDetectedLanguage};
}

void NemotronMultilingualTranscript::cutBack(const Mark& mark) {
    // The minimum keeps resize from growing a list that is already shorter than the mark, which
    // would add zero ids. The frame base is not part of the mark and stays as it is.
    tokenIds.resize(std::min(tokenIds.size(), mark.tokenIds));
    tokenTimings.resize(std::min(tokenTimings.size(), mark.tokenTimings));
    firstDetectedLanguage = mark.firstDetectedLanguage;
}

void NemotronMultilingualTranscript::append(std::int64_t tokenId, std::int64_t frameInChunk,
                                            const NemotronMultilingualTokenizer* tokenizer,
                                            const std::set<std::int64_t>& langTagTokenIds) {
    // A tag's id is kept but gets no timing, so the two lists can differ in length and their
    // indexes need not match.
    tokenIds.push_back(tokenId);
    if (langTagTokenIds.contains(tokenId)) {
        if (!firstDetectedLanguage && tokenizer) {
            if (auto piece = tagPiece(*tokenizer, tokenId)) {
                firstDetectedLanguage = NemotronMultilingualTokenizer::stripAngleBrackets(*piece);
            }
        }
        return;
    }
    // Frame 5 of a chunk with frame base 14 is frame 19 of the stream: it starts at 1.52 s and
    // ends at 1.60 s. Tokens emitted on the same frame share these times.
    const double start = static_cast<double>(frameInChunk + frameBase) * secondsPerEncoderFrame;
    TokenTiming timing;
    timing.token = tokenizer ? tokenizer->rawToken(tokenId).value_or("") : "";
    timing.tokenId = tokenId;
    timing.startTime = start;
    timing.endTime = start + secondsPerEncoderFrame;
    timing.confidence = 1.0f;
    tokenTimings.push_back(std::move(timing));
}

std::string NemotronMultilingualTranscript::decodeText(const NemotronMultilingualTokenizer& tokenizer) {
    auto decoded = tokenizer.decode(tokenIds);
    if (!firstDetectedLanguage) {
        firstDetectedLanguage = decoded.detectedLanguage;
    }
    return std::move(decoded.text);
}

} // namespace sonqua
