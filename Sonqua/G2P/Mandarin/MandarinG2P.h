#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Sonqua/G2P/Mandarin/MandarinCustomLexicon.h"
#include "Sonqua/G2P/Mandarin/MandarinG2PSegment.h"
#include "Sonqua/G2P/Mandarin/MandarinJiebaHmm.h"
#include "Sonqua/G2P/Mandarin/MandarinPinyinDict.h"

namespace sonqua {

class MandarinG2pwModel;

// Turns Mandarin text into the Kokoro Mandarin voice's phoneme string: bopomofo tokens of the
// "v1.1-zh" alphabet with tone digits, interleaved with the punctuation and characters it passes
// through. Numbers are spoken, punctuation and white space normalized, the text cut by the custom
// lexicon, the dictionary and the jieba segmenter, polyphones decided by the g2pW model, then erhua
// merged, tones rewritten and syllables spelled.
//
// A copyable value: copies share the dictionary, the segmenter and the g2pW model, and may phonemize
// at the same time on any thread.
class MandarinG2P {
public:
    // Without a jieba model unmatched characters are read one by one; without a g2pW model every
    // polyphone takes the dictionary's first reading. The custom lexicon starts empty.
    MandarinG2P(MandarinPinyinDict dict, std::optional<MandarinJiebaHmm> jiebaHmm,
                std::shared_ptr<MandarinG2pwModel> g2pw);
    MandarinG2P(MandarinPinyinDict dict, MandarinCustomLexicon customLexicon);

    const MandarinCustomLexicon& customLexicon() const { return customLexicon_; }
    // In force from the next phonemize.
    void setCustomLexicon(MandarinCustomLexicon customLexicon) { customLexicon_ = std::move(customLexicon); }

    // Blocks while the g2pW model answers. Throws KokoroAneError inputProcessingFailed for a text
    // that is empty after normalization ("(empty input)") or from which nothing reaches the output.
    // A failing g2pW model is logged and the dictionary's readings serve.
    std::string phonemize(std::string_view text) const;

    // The segments of normalized characters and the polyphones among them, before g2pW decides them.
    MandarinSegmentResult segment(const std::vector<std::string>& chars) const;

    // Whether the text holds a Chinese ideograph (the CJK blocks, extensions and compatibility
    // ideographs, or 〇).
    static bool looksLikeHanzi(std::string_view text);
    // CJK punctuation to its ASCII form (corner brackets to curly quotes), each run of white space to
    // one space, both ends trimmed.
    static std::string normalizeText(std::string_view text);

    const MandarinPinyinDict& dict() const { return *dict_; }

private:
    std::shared_ptr<const MandarinPinyinDict> dict_;
    std::shared_ptr<const MandarinJiebaHmm> jiebaHmm_;
    std::shared_ptr<MandarinG2pwModel> g2pw_;
    MandarinCustomLexicon customLexicon_;
};

} // namespace sonqua
