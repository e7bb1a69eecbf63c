/*
 * Records an emitted token in the chunk's list, the vocabulary's match state and the transcript,
 * then moves the cursor to that token and its states so the next prediction continues from there.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualLoopContext.h"

namespace sonqua {

void NemotronMultilingualLoopContext::emit(NemotronMultilingualDecoderCursor& cursor, std::int64_t token,
                                           std::size_t frame, std::shared_ptr<platform::MultiArray> h,
                                           std::shared_ptr<platform::MultiArray> c) {
    cursor.chunkTokens.push_back(token);
    vocabulary.observe(token);
    transcript.append(token, static_cast<std::int64_t>(frame), tokenizer, config.langTagTokenIds);
    cursor.token = static_cast<std::int32_t>(token);
    cursor.h = std::move(h);
    cursor.c = std::move(c);
}

} // namespace sonqua
