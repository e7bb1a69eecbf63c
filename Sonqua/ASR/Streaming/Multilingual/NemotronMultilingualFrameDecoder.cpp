/*
 * Chooses between the speculative and the greedy loop for a chunk, and records each token the loop
 * settles on. Both loops write to the same cursor, transcript and vocabulary state. The switch is
 * read from the environment on every call, so the choice is made afresh for each chunk.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualFrameDecoder.h"

#include "Platform/Foundation/Environment.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualGreedyLoop.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSpeculativeLoop.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSwitches.h"

namespace sonqua {

void NemotronMultilingualFrameDecoder::decodeFrames(const platform::MultiArray& encoded,
                                                    const platform::MultiArray* encoderProj,
                                                    NemotronMultilingualDecoderCursor& cursor) {
    const bool speculative = NemotronMultilingualSwitches::smartSpeculativeEnabled(
        platform::Environment::get("SONQUA_ENABLE_SMART_SPECULATIVE"));
    // The speculative loop takes the projected frames by reference, so a null pointer must go to
    // the greedy loop, which accepts one.
    if (speculative && stages.jointNoEncProjBatched && stages.decoder && encoderProj) {
        NemotronMultilingualSpeculativeLoop::run(*this, encoded, *encoderProj, cursor);
    } else {
        NemotronMultilingualGreedyLoop::run(*this, encoded, encoderProj, cursor);
    }
}

void NemotronMultilingualFrameDecoder::emit(NemotronMultilingualDecoderCursor& cursor, std::int64_t token,
                                            std::size_t frame, std::shared_ptr<platform::MultiArray> h,
                                            std::shared_ptr<platform::MultiArray> c) {
    // Token and states change together, because the next prediction must start from the states
    // that belong to the last emitted token.
    cursor.chunkTokens.push_back(token);
    vocabulary.observe(token);
    transcript.append(token, static_cast<std::int64_t>(frame), tokenizer, config.langTagTokenIds);
    cursor.token = static_cast<std::int32_t>(token);
    cursor.h = std::move(h);
    cursor.c = std::move(c);
}

} // namespace sonqua
