/*
 * Builds its lookup tables once in make(), after which a decoder alternates between observe(),
 * which appends the emitted token's text to a bounded tail, and candidates(), which works out what
 * may follow. Terms are held as piece forms, and a trie over their scalars tells which terms a
 * stretch of the tail begins. accumulate() turns the rest of such a term into token ids by looking
 * up its prefixes among the vocabulary's pieces. Tokens that start a term do not depend on the
 * tail, so they are computed once and copied into each new list.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronVocabularyBias.h"

#include <algorithm>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/UnicodeNormalization.h"

namespace sonqua {

namespace {

constexpr char32_t wordMark = U'\u2581';

// Kana, CJK ideographs and Hangul syllables: scripts written without spaces.
bool isCJK(char32_t scalar) {
    return (scalar >= 0x3040 && scalar <= 0x30FF) || (scalar >= 0x3400 && scalar <= 0x4DBF) ||
           (scalar >= 0x4E00 && scalar <= 0x9FFF) || (scalar >= 0xAC00 && scalar <= 0xD7AF) ||
           (scalar >= 0xF900 && scalar <= 0xFAFF);
}

std::string normalizedPiece(std::string_view text) {
    return platform::normalized(platform::lowercased(text), platform::NormalizationForm::nfc);
}

bool isWhitespaceCharacter(std::string_view character) {
    const auto scalars = platform::codePoints(character);
    return !scalars.empty() && platform::isWhitespace(scalars.front());
}

// Counts graphemes, so a letter with a combining accent is one character. "ab" is refused, "a b c"
// passes with 3, and two ideographs pass under the lower limit.
bool isUsableSurface(std::string_view surface) {
    std::size_t characters = 0;
    bool hasCJK = false;
    for (const auto& character : platform::graphemes(surface)) {
        if (isWhitespaceCharacter(character)) {
            continue;
        }
        ++characters;
        for (char32_t scalar : platform::codePoints(character)) {
            hasCJK = hasCJK || isCJK(scalar);
        }
    }
    return characters >= (hasCJK ? 2u : 3u);
}

} // namespace

struct NemotronVocabularyBias::TrieNode {
    // A node stands for the scalars on the path to it; entryIndices lists the entries whose piece
    // form begins with that path, including one that ends here.
    std::map<char32_t, std::unique_ptr<TrieNode>> children;
    std::vector<std::size_t> entryIndices;
};

NemotronVocabularyBias::NemotronVocabularyBias() : trieRoot_(std::make_unique<TrieNode>()) {}

NemotronVocabularyBias::~NemotronVocabularyBias() = default;

// "Foo Bar" becomes "▁foo▁bar". The first scalar alone decides for the whole surface, so one that
// starts with an ideograph gets no marks even before later Latin words.
std::u32string NemotronVocabularyBias::pieceForm(std::string_view surface) {
    const std::string normalized = normalizedPiece(surface);
    const auto scalars = platform::codePoints(normalized);
    const bool cjk = !scalars.empty() && isCJK(scalars.front());
    std::u32string form;
    bool startsWord = true;
    for (const auto& character : platform::graphemes(normalized)) {
        if (isWhitespaceCharacter(character)) {
            startsWord = true;
            continue;
        }
        if (startsWord && !cjk) {
            form += wordMark;
        }
        startsWord = false;
        for (char32_t scalar : platform::codePoints(character)) {
            form += scalar;
        }
    }
    return form;
}

std::unique_ptr<NemotronVocabularyBias>
NemotronVocabularyBias::make(const std::vector<CustomVocabularyTerm>& terms,
                             const std::map<std::int64_t, std::string>& pieces, float defaultBoost) {
    std::unique_ptr<NemotronVocabularyBias> bias(new NemotronVocabularyBias());
    for (const auto& term : terms) {
        const float boost = term.weight() && *term.weight() <= maxTermWeight ? *term.weight() : defaultBoost;
        // Written as a negation so that a NaN bonus is dropped too.
        if (!(boost > 0)) {
            continue;
        }
        std::vector<std::string> surfaces{term.text()};
        if (term.aliases()) {
            surfaces.insert(surfaces.end(), term.aliases()->begin(), term.aliases()->end());
        }
        for (const auto& surface : surfaces) {
            if (!isUsableSurface(surface)) {
                continue;
            }
            bias->entries_.push_back(Entry{pieceForm(surface), boost});
            // No match can be longer than the longest piece form, so that length bounds the tail.
            bias->tailCap_ = std::max(bias->tailCap_, bias->entries_.back().pieceForm.size());
        }
    }
    if (bias->entries_.empty()) {
        return nullptr;
    }
    for (const auto& [id, piece] : pieces) {
        // Special and language-tag tokens are never part of a term.
        if (piece.starts_with('<') && piece.ends_with('>')) {
            continue;
        }
        const auto scalars = platform::codePoints(normalizedPiece(piece));
        std::u32string normalized(scalars.begin(), scalars.end());
        // Lower-casing can give several ids the same text, such as "▁The" and "▁the", so each text
        // keeps a list of ids.
        bias->idsByPiece_[normalized].push_back(id);
        bias->pieceById_.insert_or_assign(id, std::move(normalized));
    }
    // The trie stores positions in entries_, so that vector must not be reordered or shortened
    // afterwards.
    for (std::size_t index = 0; index < bias->entries_.size(); ++index) {
        TrieNode* node = bias->trieRoot_.get();
        for (char32_t scalar : bias->entries_[index].pieceForm) {
            auto& child = node->children[scalar];
            if (!child) {
                child = std::make_unique<TrieNode>();
            }
            node = child.get();
            node->entryIndices.push_back(index);
        }
    }
    // Needs idsByPiece_ to be filled already, since accumulate() finds token ids there.
    for (const auto& entry : bias->entries_) {
        bias->accumulate(entry, 0, bias->freshStartCandidates_);
    }
    return bias;
}

// Grows a prefix from `offset` one scalar at a time and takes the tokens whose whole piece equals
// it. For "▁kitten" at offset 3 it tries "t", "tt", "tte" and "tten"; at offset 0 it skips "▁" and
// "▁k" and starts with "▁ki". An offset at the end of the term adds nothing.
void NemotronVocabularyBias::accumulate(const Entry& entry, std::size_t offset,
                                        std::map<std::int64_t, float>& boosts) const {
    const std::u32string& scalars = entry.pieceForm;
    if (offset >= scalars.size()) {
        return;
    }
    const bool termStart = offset == 0 && scalars.front() == wordMark;
    std::u32string prefix;
    std::size_t letters = 0;
    for (std::size_t i = offset; i < scalars.size(); ++i) {
        prefix += scalars[i];
        if (scalars[i] != wordMark) {
            ++letters;
        }
        if (prefix.size() == 1 && prefix.front() == wordMark) {
            continue;
        }
        // A word-initial token covering one letter of a term is too weak a sign to propose.
        if (termStart && letters <= 1) {
            continue;
        }
        auto found = idsByPiece_.find(prefix);
        if (found == idsByPiece_.end()) {
            continue;
        }
        for (std::int64_t id : found->second) {
            auto [slot, inserted] = boosts.try_emplace(id, entry.boost);
            if (!inserted && entry.boost > slot->second) {
                slot->second = entry.boost;
            }
        }
    }
}

void NemotronVocabularyBias::observe(std::int64_t tokenId) {
    auto found = pieceById_.find(tokenId);
    if (found == pieceById_.end()) {
        return;
    }
    // The cap counts scalars, and the oldest go first. A token skipped above leaves the tail
    // alone, so a term can continue across a language tag.
    tail_ += found->second;
    if (tail_.size() > tailCap_) {
        tail_.erase(0, tail_.size() - tailCap_);
    }
    cached_.reset();
}

void NemotronVocabularyBias::resetMatchState() {
    tail_.clear();
    cached_.reset();
}

// The returned reference points into cached_, so it is good only until the next observe() or
// resetMatchState().
const std::vector<NemotronVocabularyBias::Candidate>& NemotronVocabularyBias::candidates() {
    if (cached_) {
        return *cached_;
    }
    std::map<std::int64_t, float> boosts = freshStartCandidates_;
    const std::size_t n = tail_.size();
    // Each suffix of the tail is tried as the beginning of a term. With "▁ki" in the tail, the
    // suffix "▁ki" leads to "▁kitten", which is continued from offset 3, while "ki" and "i" lead
    // on only if some term begins with them.
    for (std::size_t start = n - std::min(tailCap_, n); start < n; ++start) {
        const TrieNode* node = trieRoot_.get();
        for (std::size_t i = start; i < n && node; ++i) {
            auto child = node->children.find(tail_[i]);
            node = child == node->children.end() ? nullptr : child->second.get();
        }
        if (!node) {
            continue;
        }
        for (std::size_t index : node->entryIndices) {
            accumulate(entries_[index], n - start, boosts);
        }
    }
    std::vector<Candidate> list;
    list.reserve(boosts.size());
    for (const auto& [id, boost] : boosts) {
        list.push_back(Candidate{id, boost});
    }
    cached_ = std::move(list);
    return *cached_;
}

} // namespace sonqua
