/*
 * Reads two merge-file forms into one map from joined pair to rank, which merge() hands to
 * mergeBpeSymbols as its lookup. Both readers store through set(), which keeps longestKey_ no
 * shorter than any stored key; rank() depends on that. Filling must finish before threads share
 * the table, since set() takes no lock.
 */
#include "Sonqua/Shared/BPE/BpeMergeRanks.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "Sonqua/Shared/BPE/BpeMerge.h"

namespace sonqua {

BpeMergeRanks BpeMergeRanks::fromJsonArray(const nlohmann::json& merges) {
    BpeMergeRanks table;
    if (!merges.is_array()) {
        return table;
    }
    int rank = 0;
    for (const nlohmann::json& element : merges) {
        if (element.is_string()) {
            table.set(element.get<std::string>(), rank);
        } else if (element.is_array() && element.size() == 2 && element[0].is_string() &&
                   element[1].is_string()) {
            table.set(element[0].get<std::string>() + " " + element[1].get<std::string>(), rank);
        }
        // Counts skipped elements too: ["a b", 7, "c d"] gives "a b" rank 0 and "c d" rank 2.
        ++rank;
    }
    return table;
}

BpeMergeRanks BpeMergeRanks::fromLines(std::string_view text) {
    BpeMergeRanks table;
    int rank = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // The npos case needs its own branch: npos + 1 wraps to 0, which would return the same
        // last line forever.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        table.set(std::string(line), rank);
        ++rank;
    }
    return table;
}

void BpeMergeRanks::set(std::string key, int rank) {
    // The size has to be read before the key is moved into the map.
    longestKey_ = std::max(longestKey_, key.size());
    ranks_.insert_or_assign(std::move(key), rank);
}

std::optional<int> BpeMergeRanks::rank(const std::string& left, const std::string& right) const {
    if (left.size() + 1 + right.size() > longestKey_) {
        return std::nullopt;
    }
    std::string key;
    key.reserve(left.size() + 1 + right.size());
    key.append(left).append(" ").append(right);
    const auto found = ranks_.find(key);
    if (found == ranks_.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::vector<std::string> BpeMergeRanks::merge(std::vector<std::string> symbols) const {
    return mergeBpeSymbols(std::move(symbols), [this](const std::string& left, const std::string& right) {
        return rank(left, right);
    });
}

} // namespace sonqua
