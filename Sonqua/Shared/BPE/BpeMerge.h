#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sonqua {

// The rank of merging two adjacent symbols, lower first; nothing when the pair never merges.
using BpeRankLookup = std::function<std::optional<int>(const std::string& left, const std::string& right)>;

// Byte-pair merging of one piece: each pass merges the single adjacent pair of lowest rank (the leftmost
// among equal ranks) into one symbol, until no pair has a rank or one symbol is left. The pairs wait in
// a priority queue, so a piece of n symbols costs n log n lookups however long one unbroken word is,
// with the same result as rescanning every pair after each merge.
std::vector<std::string> mergeBpeSymbols(std::vector<std::string> symbols, const BpeRankLookup& rankOf);

} // namespace sonqua
