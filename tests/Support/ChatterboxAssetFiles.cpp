/*
 * Makes small asset files for the Chatterbox and ChatterboxNano models: embedding tables, a voice,
 * tokenizer files and fake compiled bundles. The builders return file contents, which a test can
 * also use without a folder, and the write functions store them under the names the model
 * catalogue gives. Both models share the voice builder with sizes of their own.
 */
#include "tests/Support/ChatterboxAssetFiles.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <nlohmann/json.hpp>

#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/SafetensorsWriter.h"
#include "tests/Support/TestFiles.h"

namespace tamsel::testing {

namespace {

namespace Names = sonqua::ModelNames::Chatterbox;

// A half float takes two bytes and zero is all zero bits, so no half type is needed: 3 rows of 4
// make 24 zero bytes.
SafetensorsTestTensor halfZeros(std::string name, std::size_t rows, std::size_t cols) {
    return {std::move(name),
            "F16",
            {static_cast<std::int64_t>(rows), static_cast<std::int64_t>(cols)},
            std::string(rows * cols * 2, '\0')};
}

// `count` must be the product of `shape`. The values run 0, 0.125 up to 0.75 and start again at
// the eighth; all are exact in binary, so a test can compare them without a tolerance.
SafetensorsTestTensor floats(std::string name, std::vector<std::int64_t> shape, std::size_t count) {
    std::vector<float> values(count);
    for (std::size_t index = 0; index < count; ++index) {
        values[index] = static_cast<float>(index % 7) * 0.125f;
    }
    return {std::move(name), "F32", std::move(shape), littleEndianBytes(values)};
}

// The name must end in ".mlmodelc": its length is cut off without a look at the characters.
std::string bundleName(std::string_view file) {
    std::string name(file);
    return name.substr(0, name.size() - std::string_view(".mlmodelc").size());
}

} // namespace

// The four tables share one width and differ only in their rows.
std::string chatterboxTablesBytes(const ChatterboxTableRows& rows) {
    return safetensorsBytes({halfZeros("text_emb", rows.textEmb, rows.width),
                             halfZeros("speech_emb", rows.speechEmb, rows.width),
                             halfZeros("text_pos_emb", rows.textPos, rows.width),
                             halfZeros("speech_pos_emb", rows.speechPos, rows.width)});
}

// The prompt has two feature rows of 80 for each token, so 3 tokens give a "prompt_feat" of 6 by
// 80, or 480 values, and the tokens 100, 101 and 102.
std::string chatterboxVoiceBytes(std::size_t condRows, std::size_t promptTokens, std::size_t width) {
    std::vector<std::int32_t> tokens(promptTokens);
    for (std::size_t index = 0; index < promptTokens; ++index) {
        tokens[index] = static_cast<std::int32_t>(100 + index);
    }
    std::string tokenBytes(tokens.size() * 4, '\0');
    std::memcpy(tokenBytes.data(), tokens.data(), tokenBytes.size());
    const auto rows = static_cast<std::int64_t>(condRows);
    const auto prompt = static_cast<std::int64_t>(promptTokens);
    return safetensorsBytes(
        {floats("t3_cond_emb", {rows, static_cast<std::int64_t>(width)}, condRows * width),
         floats("prompt_feat", {2 * prompt, 80}, promptTokens * 2 * 80),
         {"prompt_token", "I32", {prompt}, tokenBytes},
         floats("embedding", {1, 192}, 192)});
}

// A BPE tokenizer just large enough to show merging. "hello" becomes "he", then "ll", then "hell"
// by the order of the merges, and ends as 42 and 24, the ids of "hell" and "o".
std::string chatterboxTokenizerJson() {
    nlohmann::ordered_json vocab = nlohmann::ordered_json::object();
    vocab["[STOP]"] = 0;
    vocab["[UNK]"] = 1;
    vocab["[SPACE]"] = 2;
    // The letters take 10 to 35, which keeps them apart from the special tokens below and the
    // merged pieces from 40 on.
    int id = 10;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        vocab[std::string(1, letter)] = id++;
    }
    vocab["he"] = 40;
    vocab["ll"] = 41;
    vocab["hell"] = 42;
    vocab["."] = 43;
    vocab[","] = 44;
    vocab["["] = 45;
    nlohmann::ordered_json added = nlohmann::ordered_json::array();
    // The first two repeat ids from the vocabulary, while the language tags exist only in this
    // list.
    added.push_back({{"id", 2}, {"content", "[SPACE]"}});
    added.push_back({{"id", 1}, {"content", "[UNK]"}});
    added.push_back({{"id", 700}, {"content", "[en]"}});
    added.push_back({{"id", 701}, {"content", "[fr]"}});
    nlohmann::ordered_json root;
    root["added_tokens"] = added;
    root["model"] = {{"type", "BPE"}, {"vocab", vocab}, {"merges", {"h e", "l l", "he ll"}}};
    return root.dump();
}

void writeChatterboxAuxFiles(const std::filesystem::path& repoDir) {
    writeFile(repoDir / Names::tablesFile, chatterboxTablesBytes());
    writeFile(repoDir / Names::defaultVoiceFile, chatterboxVoiceBytes());
    writeFile(repoDir / Names::tokenizerFile, chatterboxTokenizerJson());
}

// Unlike chatterboxTablesBytes() this writes no position tables.
std::string chatterboxNanoTablesBytes(std::size_t textRows, std::size_t speechRows, std::size_t width) {
    return safetensorsBytes(
        {halfZeros("text_emb", textRows, width), halfZeros("speech_emb", speechRows, width)});
}

std::string chatterboxNanoVocabJson() {
    nlohmann::ordered_json vocab = nlohmann::ordered_json::object();
    int id = 0;
    for (const char* token : {"h", "e",     "l",           "o",   "\u0120", "w",   "r",    "d",         "n",
                              "'", "t",     "D",           "O",   "N",      "T",   "a",    "b",         "c",
                              ".", "hello", "\u0120world", "don", "'t",     "DON", "word", "\u0120word"}) {
        vocab[token] = id++;
    }
    return vocab.dump();
}

std::string chatterboxNanoMerges() {
    return "#version: 0.2\nh e\nhe l\nhel l\nhell o\n\u0120 w\n\u0120w o\n\u0120wo r\n\u0120wor l\n"
           "\u0120worl d\nd o\ndo n\n' t\nD O\nDO N\nw o\nwo r\nwor d\n\u0120wor d\n";
}

std::string chatterboxNanoAddedTokensJson() {
    // The id lies past the vocabulary's last one, 25, so it collides with none.
    return R"({"<x>": 40})";
}

void writeChatterboxNanoAuxFiles(const std::filesystem::path& repoDir) {
    namespace NanoNames = sonqua::ModelNames::ChatterboxNano;
    writeFile(repoDir / NanoNames::tablesFile, chatterboxNanoTablesBytes());
    // Two conditioning rows of width 768 and three prompt tokens.
    writeFile(repoDir / NanoNames::defaultVoiceFile, chatterboxVoiceBytes(2, 3, 768));
    writeFile(repoDir / NanoNames::vocabFile, chatterboxNanoVocabJson());
    writeFile(repoDir / NanoNames::mergesFile, chatterboxNanoMerges());
    writeFile(repoDir / NanoNames::addedTokensFile, chatterboxNanoAddedTokensJson());
}

void writeChatterboxModelBundles(const std::filesystem::path& repoDir) {
    for (const std::string_view file :
         {Names::prefillFile, Names::decodeFile, Names::flowFile, Names::vocoderFile}) {
        // The fake bundle is written under the name without its extension, hence the cut.
        FakeModelBundle().writeCompiled(repoDir, bundleName(file));
    }
}

} // namespace tamsel::testing
