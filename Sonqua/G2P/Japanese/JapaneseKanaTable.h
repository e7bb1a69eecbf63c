#pragma once

#include <optional>
#include <string_view>

namespace sonqua {

// The phonemes of a kana, a two-kana digraph or a Japanese punctuation mark, in the Kokoro phoneme
// alphabet (ɡ is U+0261). A constant table, built once; any thread may read it.
class JapaneseKanaTable {
public:
    // None for a key that is not in the table; some keys (the combining sound marks) map to nothing.
    static std::optional<std::string_view> phonemes(std::string_view key);
};

} // namespace sonqua
