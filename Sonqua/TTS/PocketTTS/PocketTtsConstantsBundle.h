#pragma once

#include <optional>
#include <vector>

#include "Sonqua/Shared/SentencePiece/SentencePieceTokenizer.h"

namespace sonqua {

// The constants of one language pack, read by PocketTtsConstantsLoader.
struct PocketTtsConstantsBundle {
    // 32 values: the FlowLM step's "bos_emb".
    std::vector<float> bosEmbedding;
    // Rows of 1024 values, row-major; row r embeds token id r.
    std::vector<float> textEmbedTable;
    SentencePieceTokenizer tokenizer;
    // 1024 values placed before a cloned voice's conditioning; absent in older packs.
    std::optional<std::vector<float>> bosBeforeVoice;
};

} // namespace sonqua
