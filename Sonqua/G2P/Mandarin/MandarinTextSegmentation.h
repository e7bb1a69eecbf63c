#pragma once

#include <string>
#include <vector>

#include "Sonqua/G2P/Mandarin/MandarinCustomLexicon.h"
#include "Sonqua/G2P/Mandarin/MandarinG2PSegment.h"
#include "Sonqua/G2P/Mandarin/MandarinJiebaHmm.h"
#include "Sonqua/G2P/Mandarin/MandarinPinyinDict.h"

namespace sonqua {

// Cuts the characters of a normalized Mandarin text into segments, left to right: punctuation and
// ASCII pass through; at every other character the custom lexicon's longest word wins, then the
// dictionary's longest phrase; characters that start neither gather into a run that the jieba
// segmenter (when there is one) cuts into words, read as phrases or character by character. Every
// character with more than one reading becomes a polyphone target. It borrows its sources, which
// must outlive it.
class MandarinTextSegmentation {
public:
    MandarinTextSegmentation(const MandarinPinyinDict& dict, const MandarinJiebaHmm* jiebaHmm,
                             const MandarinCustomLexicon& customLexicon);

    // `chars` are user-perceived characters; positions count them.
    MandarinSegmentResult segment(const std::vector<std::string>& chars) const;

private:
    const MandarinPinyinDict& dict_;
    const MandarinJiebaHmm* jiebaHmm_;
    const MandarinCustomLexicon& customLexicon_;
};

} // namespace sonqua
