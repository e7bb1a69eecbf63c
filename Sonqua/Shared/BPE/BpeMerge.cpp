#include "Sonqua/Shared/BPE/BpeMerge.h"

#include <cstddef>
#include <queue>
#include <utility>

namespace sonqua {

namespace {

constexpr std::size_t noSymbol = static_cast<std::size_t>(-1);

// A pair as it was when queued: it is still current while neither symbol has changed since.
struct QueuedPair {
    int rank = 0;
    std::size_t left = 0;
    std::size_t right = 0;
    unsigned leftVersion = 0;
    unsigned rightVersion = 0;

    // The queue's top is the lowest rank, then the leftmost pair: a symbol keeps the index of its
    // first piece, so indexes stay in text order.
    bool operator>(const QueuedPair& other) const {
        return rank != other.rank ? rank > other.rank : left > other.left;
    }
};

// The symbols as a linked list, so that a merge takes the right symbol out without moving the rest.
class SymbolChain {
public:
    explicit SymbolChain(std::vector<std::string> symbols) : texts_(std::move(symbols)) {
        const std::size_t count = texts_.size();
        next_.resize(count);
        previous_.resize(count);
        versions_.assign(count, 0);
        for (std::size_t index = 0; index < count; ++index) {
            next_[index] = index + 1 < count ? index + 1 : noSymbol;
            previous_[index] = index == 0 ? noSymbol : index - 1;
        }
    }

    void queuePair(std::size_t left, const BpeRankLookup& rankOf) {
        if (left == noSymbol || next_[left] == noSymbol) {
            return;
        }
        const std::size_t right = next_[left];
        if (const std::optional<int> rank = rankOf(texts_[left], texts_[right])) {
            queue_.push({*rank, left, right, versions_[left], versions_[right]});
        }
    }

    void mergeAll(const BpeRankLookup& rankOf) {
        for (std::size_t index = 0; index + 1 < texts_.size(); ++index) {
            queuePair(index, rankOf);
        }
        while (!queue_.empty()) {
            const QueuedPair pair = queue_.top();
            queue_.pop();
            if (next_[pair.left] != pair.right || versions_[pair.left] != pair.leftVersion ||
                versions_[pair.right] != pair.rightVersion) {
                continue;
            }
            merge(pair.left, pair.right);
            queuePair(previous_[pair.left], rankOf);
            queuePair(pair.left, rankOf);
        }
    }

    std::vector<std::string> take() {
        std::vector<std::string> symbols;
        for (std::size_t index = texts_.empty() ? noSymbol : 0; index != noSymbol; index = next_[index]) {
            symbols.push_back(std::move(texts_[index]));
        }
        return symbols;
    }

private:
    void merge(std::size_t left, std::size_t right) {
        texts_[left] += texts_[right];
        texts_[right].clear();
        ++versions_[left];
        ++versions_[right];
        next_[left] = next_[right];
        if (next_[right] != noSymbol) {
            previous_[next_[right]] = left;
        }
        next_[right] = noSymbol;
    }

    std::vector<std::string> texts_;
    std::vector<std::size_t> next_;
    std::vector<std::size_t> previous_;
    // Bumped by every merge a symbol takes part in, which makes its queued pairs stale.
    std::vector<unsigned> versions_;
    std::priority_queue<QueuedPair, std::vector<QueuedPair>, std::greater<>> queue_;
};

} // namespace

std::vector<std::string> mergeBpeSymbols(std::vector<std::string> symbols, const BpeRankLookup& rankOf) {
    if (symbols.size() < 2) {
        return symbols;
    }
    SymbolChain chain(std::move(symbols));
    chain.mergeAll(rankOf);
    return chain.take();
}

} // namespace sonqua
