#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace sonqua {

// A merge table keyed by "left right" (the two symbols joined by one space), as the Hugging Face
// tokenizer files write their merges. Immutable once read, so any number of threads may merge at once.
class BpeMergeRanks {
public:
    BpeMergeRanks() = default;

    // A tokenizer.json "merges" array: element i has rank i; a string is the key itself, an array of
    // two strings is joined by a space; any other element is skipped but keeps its number. A key
    // given twice takes the later rank. Anything but an array gives an empty table.
    static BpeMergeRanks fromJsonArray(const nlohmann::json& merges);
    // A merges.txt: lines split at line feeds only; empty lines and lines beginning with "#" are
    // dropped; each kept line, untrimmed, is a key ranked by its place among the kept lines.
    static BpeMergeRanks fromLines(std::string_view text);

    // A later rank for the same key replaces the earlier one.
    void set(std::string key, int rank);
    std::optional<int> rank(const std::string& left, const std::string& right) const;
    std::size_t size() const { return ranks_.size(); }

    // mergeBpeSymbols over this table.
    std::vector<std::string> merge(std::vector<std::string> symbols) const;

private:
    std::unordered_map<std::string, int> ranks_;
    // No pair joined into a longer key can have a rank: such lookups end before a key is built, so a
    // symbol grown long costs nothing to look up.
    std::size_t longestKey_ = 0;
};

} // namespace sonqua
