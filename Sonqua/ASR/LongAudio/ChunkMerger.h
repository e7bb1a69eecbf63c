#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Sonqua/ASR/Decoding/SequenceMatcher.h"
#include "Sonqua/ASR/LongAudio/DecodedToken.h"
#include "Sonqua/Shared/Recognition/Vocabulary.h"

namespace sonqua {

// Joins the token lists of overlapping long-audio windows into one, at seams that never split a
// word and keep a word heard by both windows once. A value: nothing in it changes after
// construction. Token timestamps are global encoder frames.
class ChunkMerger {
public:
    using TokenIdSet = std::unordered_set<int>;
    // Token id to the canonical id of its case variants.
    using CaseVariantMap = std::unordered_map<int, int>;

    // A token of a seam's overlap region, with its place in its whole window list.
    struct IndexedToken {
        std::int64_t index = 0;
        DecodedToken token;
        // Seconds.
        double start = 0;
        double end = 0;
    };

    explicit ChunkMerger(double overlapSeconds) : overlapSeconds_(overlapSeconds) {}

    // Joins the merged list so far with the next window's tokens: aligned overlap tokens are
    // kept once and the cut from left to right never splits a word. With `rightOwnStart`, the frame
    // where the right window's own audio begins, the right window writes the words from that frame
    // on where it begins with a word and wrote something by their end: it heard them from their
    // start, where the left window's audio may end inside one of them, which the left then writes
    // as another word («coping.» for «hoping», «although» for «a local»). The overlap is matched
    // as without it otherwise.
    std::vector<DecodedToken> mergeChunks(const std::vector<DecodedToken>& left,
                                          const std::vector<DecodedToken>& right,
                                          const std::optional<TokenIdSet>& spliceSafeTokenIds,
                                          const std::optional<CaseVariantMap>& caseVariantIds,
                                          std::optional<std::int64_t> rightOwnStart = std::nullopt) const;
    // Drops one of two words next to each other at a seam that differ only in letter case,
    // keeping the lower-case one (else the earlier).
    std::vector<DecodedToken> collapseSeamWordDuplicates(const std::vector<DecodedToken>& tokens,
                                                         const Vocabulary& vocabulary) const;
    // Ids before which a list may be cut: word starts and pieces of punctuation and symbols.
    // None for an empty vocabulary.
    static std::optional<TokenIdSet> spliceSafeTokenIds(const Vocabulary& vocabulary);
    // Ids whose pieces differ only in letter case, mapped to one canonical id: the smallest id
    // whose piece is already lower case, else the smallest of the group. None when no piece has
    // a case variant.
    static std::optional<CaseVariantMap> caseVariantCanonicalIds(const Vocabulary& vocabulary);
    // Each timestamp below its predecessor's is raised to it.
    static std::vector<DecodedToken> enforceMonotonicTimestamps(std::vector<DecodedToken> tokens);
    // Every scalar is punctuation or a symbol; true for the empty piece.
    static bool isSpliceSafePiece(std::string_view piece);

private:
    std::vector<DecodedToken> mergeUsingMatches(const std::vector<SequenceMatch>& matches,
                                                const std::vector<IndexedToken>& overlapLeft,
                                                const std::vector<IndexedToken>& overlapRight,
                                                const std::vector<DecodedToken>& left,
                                                const std::vector<DecodedToken>& right,
                                                const std::optional<TokenIdSet>& spliceSafeTokenIds) const;
    std::vector<DecodedToken> mergeAtMidpoint(const std::vector<DecodedToken>& left,
                                              const std::vector<DecodedToken>& right, double leftEnd,
                                              double rightStart,
                                              const std::optional<TokenIdSet>& spliceSafeTokenIds) const;
    static std::optional<std::size_t> wordInitialIndex(const std::vector<DecodedToken>& tokens,
                                                       std::size_t endingAt, const TokenIdSet& safeIds);
    static bool popSeamWord(std::vector<DecodedToken>& tokens, const TokenIdSet& safeIds);

    double overlapSeconds_ = 2.0;
};

} // namespace sonqua
