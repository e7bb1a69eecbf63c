/*
 * Keeps the names and repository of each keyword model variant in one constant table, from which
 * all the lookups here read. Going from a variant to its data is an index by enumeration value;
 * going from a raw string back to a variant is a linear search.
 */
#include "Sonqua/Vocabulary/CtcModelVariant.h"

#include <algorithm>
#include <array>

namespace sonqua {

namespace {

struct CtcVariantEntry {
    CtcModelVariant::Case value;
    std::string_view rawValue;
    std::string_view displayName;
    Repo::Case repo;
};

// Ordered as the enumeration, so an entry is found by its case's index.
constexpr std::array ctcVariantEntries{
    CtcVariantEntry{CtcModelVariant::ctc110m, "ctc110m", "Parakeet CTC 110M (hybrid)", Repo::parakeetCtc110m},
    CtcVariantEntry{CtcModelVariant::ctc06b, "ctc06b", "Parakeet CTC 0.6B (pure)", Repo::parakeetCtc06b},
};
// Swapping or inserting entries without matching the enumeration fails here at compile time
// instead of returning another variant's repository at run time.
static_assert(ctcVariantEntries[0].value == CtcModelVariant::ctc110m &&
              ctcVariantEntries[1].value == CtcModelVariant::ctc06b);

constexpr std::array<CtcModelVariant, 2> ctcVariants{ctcVariantEntries[0].value, ctcVariantEntries[1].value};

const CtcVariantEntry& ctcVariantEntry(CtcModelVariant variant) {
    // No bounds check: a new enumeration case needs its table entry first.
    return ctcVariantEntries[static_cast<std::size_t>(variant.value())];
}

} // namespace

std::optional<CtcModelVariant> CtcModelVariant::fromRawValue(std::string_view rawValue) {
    // The match is exact and case-sensitive, so "CTC110M" gives nothing.
    const auto found = std::ranges::find(ctcVariantEntries, rawValue, &CtcVariantEntry::rawValue);
    if (found == ctcVariantEntries.end()) {
        return std::nullopt;
    }
    return CtcModelVariant(found->value);
}

std::span<const CtcModelVariant> CtcModelVariant::allCases() {
    return ctcVariants;
}

std::string_view CtcModelVariant::rawValue() const {
    return ctcVariantEntry(*this).rawValue;
}

std::string_view CtcModelVariant::displayName() const {
    return ctcVariantEntry(*this).displayName;
}

Repo CtcModelVariant::repo() const {
    return ctcVariantEntry(*this).repo;
}

} // namespace sonqua
