#include <algorithm>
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

// Every prefix the search has made, as a node under the prefix one token shorter. Equal prefixes
// are the same node, so hypotheses are merged by node without comparing or copying token lists.
class CtcPrefixTree {
public:
    static constexpr int root = 0;

    int child(int parent, int token) {
        const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(parent)) << 32) |
                                  static_cast<std::uint32_t>(token);
        const auto [found, inserted] = children_.try_emplace(key, static_cast<int>(nodes_.size()));
        if (inserted) {
            nodes_.push_back({parent, token});
        }
        return found->second;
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
        int parent = root;
        int token = -1;
    };

    std::vector<Node> nodes_{Node{}};
    std::unordered_map<std::uint64_t, int> children_;
};

// One hypothesis: its prefix after CTC collapsing (a node of the prefix tree) and the two kinds of
// alignment that spell it, those ending in a blank and those ending in its last token.
struct CtcBeam {
    int prefix = CtcPrefixTree::root;
    std::optional<int> lastToken;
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
        const int classes = static_cast<int>(frames.front().size());
        std::vector<int> ids;
        for (int id = 0; id < classes; ++id) {
            if (id != blankId) {
                ids.push_back(id);
            }
        }
        const auto candidateCount =
            static_cast<std::size_t>(std::clamp(tokenCandidates, 0, static_cast<int>(ids.size())));

        std::vector<CtcBeam> beams(1);
        beams.front().pBlank = 0;
        for (const std::vector<float>& frame : frames) {
            const auto value = [&frame](int id) {
                return id >= 0 && static_cast<std::size_t>(id) < frame.size() ? frame[static_cast<std::size_t>(id)]
                                                                              : beamNegativeInfinity;
            };
            // Best first; equal values keep increasing id order.
            std::vector<int> candidates = ids;
            const auto better = [&value](int a, int b) {
                const float x = std::isnan(value(a)) ? beamNegativeInfinity : value(a);
                const float y = std::isnan(value(b)) ? beamNegativeInfinity : value(b);
                return x > y || (x == y && a < b);
            };
            std::ranges::partial_sort(candidates, candidates.begin() + static_cast<std::ptrdiff_t>(candidateCount),
                                      better);
            candidates.resize(candidateCount);
            beams = step(beams, value(blankId), candidates, value);
            if (beams.size() > static_cast<std::size_t>(std::max(beamWidth, 0))) {
                beams.resize(static_cast<std::size_t>(std::max(beamWidth, 0)));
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
        return best == nullptr ? std::string() : decodeCtcTokenIds(tree_.tokens(best->prefix), vocabulary_);
    }

private:
    template <class Value>
    std::vector<CtcBeam> step(const std::vector<CtcBeam>& beams, float blank, const std::vector<int>& candidates,
                              const Value& value) {
        next_.clear();
        index_.clear();
        for (const CtcBeam& beam : beams) {
            const float acoustic = beam.totalAcoustic();
            CtcBeam& same = entry(beam.prefix, [&] { return copyOf(beam); });
            same.pBlank = logAddExp(same.pBlank, acoustic + blank);
            for (const int token : candidates) {
                const float p = value(token);
                const int extended = tree_.child(beam.prefix, token);
                if (beam.lastToken == token) {
                    // Holding the token; only paths that ended in a blank may emit it again.
                    CtcBeam& held = entry(beam.prefix, [&] { return copyOf(beam); });
                    held.pNonBlank = logAddExp(held.pNonBlank, beam.pNonBlank + p);
                    CtcBeam& again = entry(extended, [&] { return extensionOf(beam, extended, token); });
                    again.pNonBlank = logAddExp(again.pNonBlank, beam.pBlank + p);
                } else {
                    CtcBeam& next = entry(extended, [&] { return extensionOf(beam, extended, token); });
                    next.pNonBlank = logAddExp(next.pNonBlank, acoustic + p);
                }
            }
        }
        std::ranges::stable_sort(next_, [](const CtcBeam& a, const CtcBeam& b) { return a.total() > b.total(); });
        return std::move(next_);
    }

    // The next beam of this prefix; made by `make` when there is none yet. An existing one only
    // combines probabilities: its language-model state stays.
    template <class Make> CtcBeam& entry(int prefix, Make&& make) {
        const auto [found, inserted] = index_.try_emplace(prefix, next_.size());
        if (inserted) {
            next_.push_back(make());
        }
        return next_[found->second];
    }

    static CtcBeam copyOf(const CtcBeam& beam) {
        CtcBeam copy = beam;
        copy.pBlank = beamNegativeInfinity;
        copy.pNonBlank = beamNegativeInfinity;
        return copy;
    }

    CtcBeam extensionOf(const CtcBeam& beam, int prefix, int token) const {
        BeamWordState words = wordState(beam, token);
        CtcBeam extended;
        extended.prefix = prefix;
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
    std::vector<CtcBeam> next_;
    std::unordered_map<int, std::size_t> index_;
};

} // namespace

std::string ctcBeamSearch(const std::vector<std::vector<float>>& logProbs,
                          const std::map<int, std::string>& vocabulary, const ARPALanguageModel* lm, int beamWidth,
                          float lmWeight, float wordBonus, int blankId, int tokenCandidates) {
    CtcBeamSearcher searcher(vocabulary, lm, lmWeight, wordBonus);
    return searcher.search(logProbs, beamWidth, blankId, tokenCandidates);
}

std::string ctcBeamSearch(const platform::MultiArray& logProbs, const std::map<int, std::string>& vocabulary,
                          const ARPALanguageModel* lm, int beamWidth, float lmWeight, float wordBonus, int blankId,
                          int tokenCandidates) {
    if (logProbs.shape().size() != 3) {
        return {};
    }
    return ctcBeamSearch(readCtcFrames(logProbs, CtcFrameLayout::frameMajor), vocabulary, lm, beamWidth, lmWeight,
                         wordBonus, blankId, tokenCandidates);
}

} // namespace sonqua
