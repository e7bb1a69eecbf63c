#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace tamsel::testing {

// Row counts of the multilingual tables file; the defaults are the least the engine takes.
struct ChatterboxTableRows {
    std::size_t textEmb = 2454;
    std::size_t speechEmb = 8194;
    std::size_t textPos = 256;
    std::size_t speechPos = 1024;
    std::size_t width = 1024;
};

// The bytes of "tables/tables.safetensors": the four tables as float16 zeros.
std::string chatterboxTablesBytes(const ChatterboxTableRows& rows = {});
// The bytes of a voice: `condRows` conditioning rows of `width`, `promptTokens` prompt tokens with
// twice as many 80-wide prompt features, and a 192-value embedding, all made of small numbers.
std::string chatterboxVoiceBytes(std::size_t condRows = 2, std::size_t promptTokens = 3,
                                 std::size_t width = 1024);
// A tokenizer JSON with the language tags, "[SPACE]" and "[UNK]" as added tokens, the letters a-z
// and a few merges.
std::string chatterboxTokenizerJson();

// The three auxiliary files at their places below `repoDir`.
void writeChatterboxAuxFiles(const std::filesystem::path& repoDir);
// The four model bundles, describing themselves only, below `repoDir`.
void writeChatterboxModelBundles(const std::filesystem::path& repoDir);

// The Nano tables file: "text_emb" and "speech_emb" as float16 zeros, by default the least the engine
// takes.
std::string chatterboxNanoTablesBytes(std::size_t textRows = 50276, std::size_t speechRows = 6563,
                                      std::size_t width = 768);
// The Nano tokenizer's files: byte characters and the merges of a few words ("hello", "Ġworld",
// "don", "'t", "DON", "word", "Ġword"), and the added token "<x>".
std::string chatterboxNanoVocabJson();
std::string chatterboxNanoMerges();
std::string chatterboxNanoAddedTokensJson();
// The five Nano auxiliary files at their places below `repoDir`.
void writeChatterboxNanoAuxFiles(const std::filesystem::path& repoDir);

} // namespace tamsel::testing
