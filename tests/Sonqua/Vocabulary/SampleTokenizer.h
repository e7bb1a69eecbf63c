#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace tamsel::testing {

// A hand-made tokenizer.json in the Hugging Face layout: single letters, the word-boundary mark
// "▁" (id 1), and merges that build "▁hello" (id 10) from its letters in five ranked steps, so
// "hello" without the mark stops at "h", "el", "lo" (2, 7, 8). "<unk>" is id 15 and added token
// "<pad>" is id 20.
inline nlohmann::json sampleTokenizerJSON() {
    return nlohmann::json::parse(R"({
        "version": "1.0",
        "added_tokens": [
            {"id": 20, "content": "<pad>", "special": true},
            {"content": "no id"},
            {"id": "21", "content": "mistyped id"}
        ],
        "model": {
            "type": "BPE",
            "vocab": {
                "<unk>": 15, "▁": 1, "h": 2, "e": 3, "l": 4, "o": 5, "▁h": 6, "el": 7, "lo": 8,
                "▁hel": 9, "▁hello": 10, "f": 11, "i": 12, "fi": 13, "▁f": 14
            },
            "merges": ["▁ h", "e l", "l o", "▁h el", "▁hel lo", "f i", "▁ f", "▁ q", "a b c", "lonely", "z "]
        }
    })");
}

inline void writeTokenizer(const std::filesystem::path& folder, const nlohmann::json& tokenizer) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "tokenizer.json") << tokenizer.dump();
}

} // namespace tamsel::testing
