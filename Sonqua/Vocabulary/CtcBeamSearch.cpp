#include "Sonqua/Vocabulary/CtcBeamSearch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <unordered_map>

#include "Platform/ML/MultiArray.h"
#include "Sonqua/Shared/ASRConstants.h"
#include "Sonqua/Vocabulary/ARPALanguageModel.h"
#include "Sonqua/Vocabulary/CtcDecoding.h"
#include "Sonqua/Vocabulary/Internal/CtcFrameReader.h"

namespace sonqua {

namespace {

constexpr float beamNegativeInfinity = -std::numeric_limits<float>::infinity();

// A prefix as the prefix one token shorter (a node of the prefix tree) and its last token; the
// empty prefix has neither. Two hypotheses have the same prefix exactly when their keys are equal.
std::uint64_t prefixKey(int parent, int token) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(parent)) << 32) |
           static_cast<std::uint32_t>(token);
}

// Every prefix that has survived a frame, as a node under the prefix one token shorter. Equal
// prefixes are the same node, so hypotheses are merged by key without comparing or copying token
// lists.
class CtcPrefixTree {
public:
    static constexpr int root = 0;

    int child(int parent, int token) {
        const auto [found, inserted] =
            children_.try_emplace(prefixKey(parent, token), static_cast<int>(nodes_.size()));
        if (inserted) {
            nodes_.push_back({parent, token});
        }
        return found->second;
    }

    std::uint64_t key(int node) const {
        const Node& entry = nodes_[static_cast<std::size_t>(node)];
        return prefixKey(entry.parent, entry.token);
    }

    std::vector<int> tokens(int node) const {
        std::vector<int> ids;
        for (; node != root; node = nodes_[static_cast<std::size_t>(node)].parent) {
            ids.push_back(nodes_[static_cast<std::size_t>(node)].token);
        }
        std::ranges::reverse(ids);
        return ids;
    }

private:
    struct Node {
        int parent = -1;
        int token = -1;
    };

    std::vector<Node> nodes_{Node{}};
    std::unordered_map<std::uint64_t, int> children_;
};

// One hypothesis: its prefix after CTC collapsing and the two kinds of alignment that spell it,
// those ending in a blank and those ending in its last token.
struct CtcBeam {
    // The prefix tree's node, once the beam has survived a frame.
    std::optional<int> prefix;
    int parent = -1;
    // The last token of the prefix, −1 for the empty prefix.
    int lastToken = -1;
    float pBlank = beamNegativeInfinity;
    float pNonBlank = beamNegativeInfinity;
    // Word bonuses and weighted language-model log-probabilities so far.
    float lmScore = 0;
    // The word still being spelled, without its leading "▁".
    std::vector<std::string> wordPieces;
    // The last completed word.
    std::optional<std::string> prevWord;

    float totalAcoustic() const { return logAddExp(pBlank, pNonBlank); }
    float total() const { return totalAcoustic() + lmScore; }
};

// The next beams of one frame by prefix key: open addressing in a table sized for the frame, so
// that merging costs no allocation per hypothesis.
class BeamIndex {
public:
    void reset(std::size_t entries) {
        const std::size_t capacity = std::bit_ceil(2 * entries + 1);
        keys_.assign(capacity, vacant);
        positions_.resize(capacity);
    }

    // The position stored for the key, or `position` stored and returned with true when it is new.
    std::pair<std::size_t, bool> findOrInsert(std::uint64_t key, std::size_t position) {
        const std::size_t mask = keys_.size() - 1;
        for (std::size_t slot = mixed(key) & mask;; slot = (slot + 1) & mask) {
            if (keys_[slot] == key) {
                return {positions_[slot], false};
            }
            if (keys_[slot] == vacant) {
                keys_[slot] = key;
                positions_[slot] = position;
                return {position, true};
            }
        }
    }

private:
    // No prefix has this key: token ids are never −2.
    static constexpr std::uint64_t vacant = ~std::uint64_t{0} - 1;

    static std::size_t mixed(std::uint64_t key) {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdULL;
        key ^= key >> 33;
        return static_cast<std::size_t>(key);
    }

    std::vector<std::uint64_t> keys_;
    std::vector<std::size_t> positions_;
};

// What extending a beam by a token does to its words.
struct BeamWordState {
    float lmTerm = 0;
    std::vector<std::string> wordPieces;
    std::optional<std::string> prevWord;
};

class CtcBeamSearcher {
public:
    CtcBeamSearcher(const std::map<int, std::string>& vocabulary, const ARPALanguageModel* lm, float lmWeight,
                    float wordBonus)
        : vocabulary_(vocabulary), lm_(lm), lmWeight_(lmWeight), wordBonus_(wordBonus) {}

    std::string search(const std::vector<std::vector<float>>& frames, int beamWidth, int blankId,
                       int tokenCandidates) {
        if (frames.empty() || frames.front().empty()) {
            return {};
        }
        std::vector<int> tokens;
        for (int id = 0; id < static_cast<int>(frames.front().size()); ++id) {
            if (id != blankId) {
                tokens.push_back(id);
            }
        }
        const auto candidateCount =
            static_cast<std::size_t>(std::clamp(tokenCandidates, 0, static_cast<int>(tokens.size())));
        const auto width = static_cast<std::size_t>(std::max(beamWidth, 0));

        std::vector<CtcBeam> beams(1);
        beams.front().prefix = CtcPrefixTree::root;
        beams.front().pBlank = 0;
        std::vector<std::pair<float, int>> candidates;
        for (const std::vector<float>& frame : frames) {
            // An id beyond the frame is impossible in it; so is a value that is not a number.
            const auto value = [&frame](int id) {
                const bool inFrame = id >= 0 && static_cast<std::size_t>(id) < frame.size();
                const float logProb = inFrame ? frame[static_cast<std::size_t>(id)] : beamNegativeInfinity;
                return std::isnan(logProb) ? beamNegativeInfinity : logProb;
            };
            selectCandidates(tokens, value, candidateCount, candidates);
            step(beams, value(blankId), candidates, width);
            for (CtcBeam& beam : beams) {
                if (!beam.prefix) {
                    beam.prefix = tree_.child(beam.parent, beam.lastToken);
                }
            }
        }
        if (lm_ != nullptr) {
            for (CtcBeam& beam : beams) {
                const std::string word = pendingWord(beam);
                if (!word.empty()) {
                    beam.lmScore += wordBonus_ + lmWeight_ * lm_->score(word, beam.prevWord);
                }
            }
        }
        const CtcBeam* best = nullptr;
        for (const CtcBeam& beam : beams) {
            if (best == nullptr || beam.total() > best->total()) {
                best = &beam;
            }
        }
        return best == nullptr ? std::string() : decodeCtcTokenIds(tree_.tokens(*best->prefix), vocabulary_);
    }

private:
    // The `count` likeliest tokens of a frame with their log-probabilities, best first and equal
    // values in increasing id order, as a stable sort of all of them would leave them.
    template <class Value>
    static void selectCandidates(const std::vector<int>& tokens, const Value& value, std::size_t count,
                                 std::vector<std::pair<float, int>>& selected) {
        selected.clear();
        if (count == 0) {
            return;
        }
        const auto better = [](const std::pair<float, int>& a, const std::pair<float, int>& b) {
            return a.first > b.first || (a.first == b.first && a.second < b.second);
        };
        // Most of the frame: sorting it all is cheaper than keeping a ranked list.
        if (count * 8 >= tokens.size()) {
            for (const int token : tokens) {
                selected.emplace_back(value(token), token);
            }
            std::ranges::sort(selected, better);
            selected.resize(count);
            return;
        }
        for (const int token : tokens) {
            const float logProb = value(token);
            // Tokens come in increasing id order, so an equal value never displaces one kept.
            if (selected.size() == count) {
                if (!(logProb > selected.back().first)) {
                    continue;
                }
                selected.pop_back();
            }
            const auto place = std::ranges::find_if(
                selected, [logProb](const std::pair<float, int>& kept) { return logProb > kept.first; });
            selected.insert(place, {logProb, token});
        }
    }

    // The beams of the next frame: every extension of every beam, merged by prefix, the `width`
    // best kept (in order of their totals; equal totals in the order they were made).
    void step(std::vector<CtcBeam>& beams, float blank, const std::vector<std::pair<float, int>>& candidates,
              std::size_t width) {
        next_.clear();
        index_.reset(beams.size() * (candidates.size() + 1));
        for (const CtcBeam& beam : beams) {
            const float acoustic = beam.totalAcoustic();
            const int node = *beam.prefix;
            const std::uint64_t sameKey = tree_.key(node);
            CtcBeam& same = entry(sameKey, [&] { return copyOf(beam); });
            same.pBlank = logAddExp(same.pBlank, acoustic + blank);
            for (const auto& [p, token] : candidates) {
                const std::uint64_t extendedKey = prefixKey(node, token);
                if (beam.lastToken == token) {
                    // Holding the token; only paths that ended in a blank may emit it again.
                    CtcBeam& held = entry(sameKey, [&] { return copyOf(beam); });
                    held.pNonBlank = logAddExp(held.pNonBlank, beam.pNonBlank + p);
                    CtcBeam& again = entry(extendedKey, [&] { return extensionOf(beam, token); });
                    again.pNonBlank = logAddExp(again.pNonBlank, beam.pBlank + p);
                } else {
                    CtcBeam& extended = entry(extendedKey, [&] { return extensionOf(beam, token); });
                    extended.pNonBlank = logAddExp(extended.pNonBlank, acoustic + p);
                }
            }
        }
        ranking_.clear();
        for (std::size_t position = 0; position < next_.size(); ++position) {
            ranking_.emplace_back(next_[position].total(), position);
        }
        const auto kept = ranking_.begin() + static_cast<std::ptrdiff_t>(std::min(width, ranking_.size()));
        std::partial_sort(ranking_.begin(), kept, ranking_.end(), [](const auto& a, const auto& b) {
            return a.first > b.first || (a.first == b.first && a.second < b.second);
        });
        beams.clear();
        for (auto ranked = ranking_.begin(); ranked != kept; ++ranked) {
            beams.push_back(std::move(next_[ranked->second]));
        }
    }

    // The next beam of this prefix; made by `make` when there is none yet. An existing one only
    // combines probabilities: its language-model state stays.
    template <class Make> CtcBeam& entry(std::uint64_t key, Make&& make) {
        const auto [position, inserted] = index_.findOrInsert(key, next_.size());
        if (inserted) {
            next_.push_back(make());
        }
        return next_[position];
    }

    static CtcBeam copyOf(const CtcBeam& beam) {
        CtcBeam copy = beam;
        copy.pBlank = beamNegativeInfinity;
        copy.pNonBlank = beamNegativeInfinity;
        return copy;
    }

    CtcBeam extensionOf(const CtcBeam& beam, int token) const {
        BeamWordState words = wordState(beam, token);
        CtcBeam extended;
        extended.parent = *beam.prefix;
        extended.lastToken = token;
        extended.lmScore = beam.lmScore + words.lmTerm;
        extended.wordPieces = std::move(words.wordPieces);
        extended.prevWord = std::move(words.prevWord);
        return extended;
    }

    BeamWordState wordState(const CtcBeam& beam, int token) const {
        BeamWordState state{.lmTerm = 0, .wordPieces = beam.wordPieces, .prevWord = beam.prevWord};
        if (lm_ == nullptr) {
            return state;
        }
        const auto found = vocabulary_.find(token);
        const std::string piece = found == vocabulary_.end() ? std::string() : found->second;
        const std::string_view marker = ASRConstants::sentencePieceWordBoundary;
        if (!piece.starts_with(marker)) {
            state.wordPieces.push_back(piece);
            return state;
        }
        // A word-initial piece completes the word spelled so far.
        if (const std::string word = pendingWord(beam); !word.empty()) {
            state.lmTerm = wordBonus_ + lmWeight_ * lm_->score(word, beam.prevWord);
            state.prevWord = word;
        }
        state.wordPieces.clear();
        if (piece.size() > marker.size()) {
            state.wordPieces.push_back(piece.substr(marker.size()));
        }
        return state;
    }

    static std::string pendingWord(const CtcBeam& beam) {
        return std::accumulate(beam.wordPieces.begin(), beam.wordPieces.end(), std::string());
    }

    const std::map<int, std::string>& vocabulary_;
    const ARPALanguageModel* lm_;
    float lmWeight_;
    float wordBonus_;
    CtcPrefixTree tree_;
    // Kept between frames, so that their storage is reused.
    std::vector<CtcBeam> next_;
    BeamIndex index_;
    std::vector<std::pair<float, std::size_t>> ranking_;
};

} // namespace

std::string ctcBeamSearch(const std::vector<std::vector<float>>& logProbs,
                          const std::map<int, std::string>& vocabulary, const ARPALanguageModel* lm,
                          int beamWidth, float lmWeight, float wordBonus, int blankId, int tokenCandidates) {
    CtcBeamSearcher searcher(vocabulary, lm, lmWeight, wordBonus);
    return searcher.search(logProbs, beamWidth, blankId, tokenCandidates);
}

std::string ctcBeamSearch(const platform::MultiArray& logProbs, const std::map<int, std::string>& vocabulary,
                          const ARPALanguageModel* lm, int beamWidth, float lmWeight, float wordBonus,
                          int blankId, int tokenCandidates) {
    if (logProbs.shape().size() != 3) {
        return {};
    }
    return ctcBeamSearch(readCtcFrames(logProbs, CtcFrameLayout::frameMajor), vocabulary, lm, beamWidth,
                         lmWeight, wordBonus, blankId, tokenCandidates);
}

} // namespace sonqua
