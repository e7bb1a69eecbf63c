/*
 * Keeps one compile-time table of language packs and answers each question about a pack from it. A
 * pack is looked up by its case's index, so table order and enumeration order have to agree; an
 * assertion checks this while compiling. The list of all cases is generated from the same table,
 * and only the search by raw value goes through the entries' text.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsLanguage.h"

#include <array>
#include <utility>

#include "Platform/Foundation/RawValues.h"

namespace sonqua {

namespace {

struct LanguageEntry {
    PocketTtsLanguage::Case value;
    std::string_view rawValue;
    int transformerLayers;
};

// Ordered as the enumeration, so an entry is found by its case's index.
constexpr std::array languageEntries{
    LanguageEntry{PocketTtsLanguage::english, "english", 6},
    LanguageEntry{PocketTtsLanguage::french24L, "french_24l", 24},
    LanguageEntry{PocketTtsLanguage::german, "german", 6},
    LanguageEntry{PocketTtsLanguage::german24L, "german_24l", 24},
    LanguageEntry{PocketTtsLanguage::italian, "italian", 6},
    LanguageEntry{PocketTtsLanguage::italian24L, "italian_24l", 24},
    LanguageEntry{PocketTtsLanguage::portuguese, "portuguese", 6},
    LanguageEntry{PocketTtsLanguage::portuguese24L, "portuguese_24l", 24},
    LanguageEntry{PocketTtsLanguage::spanish, "spanish", 6},
    LanguageEntry{PocketTtsLanguage::spanish24L, "spanish_24l", 24},
};

constexpr bool tableFollowsEnumeration() {
    for (std::size_t index = 0; index < languageEntries.size(); ++index) {
        if (static_cast<std::size_t>(languageEntries[index].value) != index) {
            return false;
        }
    }
    return true;
}
// The check covers the entries present, so a case added at the end of the enumeration needs its
// own entry as well for entry() to stay in range.
static_assert(tableFollowsEnumeration());

// PocketTtsLanguage has no default constructor, so the array cannot be created empty and filled in
// a loop; the index pack builds all its elements in the initializer.
template <std::size_t... Index>
constexpr std::array<PocketTtsLanguage, sizeof...(Index)> makeAllCases(std::index_sequence<Index...>) {
    return {PocketTtsLanguage(languageEntries[Index].value)...};
}

constexpr auto languages = makeAllCases(std::make_index_sequence<languageEntries.size()>{});

const LanguageEntry& entry(PocketTtsLanguage language) {
    return languageEntries[static_cast<std::size_t>(language.value())];
}

} // namespace

std::optional<PocketTtsLanguage> PocketTtsLanguage::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<PocketTtsLanguage>(languageEntries, rawValue);
}

std::span<const PocketTtsLanguage> PocketTtsLanguage::allCases() {
    // The span views a constant of static storage, so callers may keep it.
    return languages;
}

std::string_view PocketTtsLanguage::rawValue() const {
    return entry(*this).rawValue;
}

std::string PocketTtsLanguage::repoSubdirectory() const {
    return "v2.1/" + std::string(rawValue());
}

int PocketTtsLanguage::transformerLayers() const {
    return entry(*this).transformerLayers;
}

} // namespace sonqua
