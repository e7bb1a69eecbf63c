#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Sonqua/Vocabulary/CustomVocabularyTerm.h"

namespace sonqua {

// Favours the custom vocabulary while a stream is decoded: at every decoder step it proposes the
// tokens that would start a term, or continue one whose beginning the latest emitted text spells,
// each with a bonus for its logit. Terms are matched as text pieces (lower-cased, NFC), so any
// tokenization whose pieces join to a term counts. Belongs to one recognizer.
class NemotronVocabularyBias {
public:
    struct Candidate {
        std::int64_t tokenId = 0;
        float boost = 0;

        friend bool operator==(const Candidate&, const Candidate&) = default;
    };

    // A term weight above this is a value of the CTC rescoring scale, not a logit bonus.
    static constexpr float maxTermWeight = 6.0f;

    // `pieces` maps token ids to their raw pieces. A term's bonus is its weight when that is at most
    // 6.0, else `defaultBoost`; a bonus of 0 or less drops the term. A surface (the text, then each
    // alias) needs 3 characters besides white space, 2 when it holds a CJK scalar. Null when no term
    // gives a usable surface.
    static std::unique_ptr<NemotronVocabularyBias> make(const std::vector<CustomVocabularyTerm>& terms,
                                                        const std::map<std::int64_t, std::string>& pieces,
                                                        float defaultBoost);

    // Appends an emitted token's piece to the matched text; tokens without a piece here (blank,
    // special and language-tag tokens) change nothing.
    void observe(std::int64_t tokenId);
    void resetMatchState();
    // The candidates for the next step in ascending token id; kept until the matched text changes.
    const std::vector<Candidate>& candidates();

    // A surface as the vocabulary writes it: lower-cased, NFC, U+2581 before every word unless the
    // surface starts with a CJK scalar, white space dropped.
    static std::u32string pieceForm(std::string_view surface);

    ~NemotronVocabularyBias();

private:
    struct Entry {
        std::u32string pieceForm;
        float boost = 0;
    };
    struct TrieNode;

    NemotronVocabularyBias();

    // Adds the tokens that continue `entry` from `offset` on to `boosts`, keeping each id's larger bonus.
    void accumulate(const Entry& entry, std::size_t offset, std::map<std::int64_t, float>& boosts) const;

    std::vector<Entry> entries_;
    std::unique_ptr<TrieNode> trieRoot_;
    std::map<std::int64_t, float> freshStartCandidates_;
    std::unordered_map<std::u32string, std::vector<std::int64_t>> idsByPiece_;
    std::unordered_map<std::int64_t, std::u32string> pieceById_;
    std::u32string tail_;
    std::size_t tailCap_ = 0;
    std::optional<std::vector<Candidate>> cached_;
};

} // namespace sonqua
