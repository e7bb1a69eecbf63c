#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "Sonqua/Shared/Safetensors/SafetensorsError.h"
#include "Sonqua/Shared/Safetensors/SafetensorsFile.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxError.h"

namespace sonqua {

// The Chatterbox engines' token embedding tables and voice conditioning, read from the repository's
// safetensors files and checked against the sizes the models take. Immutable once loaded and shared
// read-only by every synthesis.
struct ChatterboxTables {

    // One voice: the decoder's conditioning rows, and the flow stage's prompt tokens, prompt features
    // (two rows of 80 per prompt token) and speaker embedding.
    struct Voice {
        SafetensorsTable condEmb;
        std::vector<std::int32_t> promptTokens;
        SafetensorsTable promptFeat;
        std::vector<float> embedding;
    };

    // The Nano engine's two tables.
    struct Nano {
        SafetensorsTable textEmb;
        SafetensorsTable speechEmb;
    };

    SafetensorsTable textEmb;
    SafetensorsTable speechEmb;
    SafetensorsTable textPos;
    SafetensorsTable speechPos;

    // "text_emb", "speech_emb", "text_pos_emb", "speech_pos_emb", in this order; no size checks.
    static ChatterboxTables load(const std::filesystem::path& tablesFile);
    // "t3_cond_emb", "prompt_feat", "prompt_token", "embedding", in this order; no size checks.
    static Voice loadVoice(const std::filesystem::path& voiceFile);
    // "text_emb" and "speech_emb"; checked by validateNano.
    static Nano loadNano(const std::filesystem::path& tablesFile);

    // The multilingual sizes: malformedAsset "tables dimensions mismatch" or "voice dimensions
    // mismatch".
    static void validate(const ChatterboxTables& tables, const Voice& voice);
    static void validateNano(const Nano& tables, const Voice& voice);

    // A reader failure in the engine's words: "FILE: truncated header", "FILE: bad JSON header", "FILE:
    // entry KEY" for the file checks (FILE the last path component), the reader's own text for the
    // tensor reads.
    static ChatterboxError malformedAsset(const SafetensorsError& error, const std::filesystem::path& file);
};

} // namespace sonqua
