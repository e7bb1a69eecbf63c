/*
 * Maps each language case to its two-letter code and its script through one constant table.
 * Lookups from a case index the table directly, while lookups from a code go through the
 * platform's raw value search over the same entries. A compile-time check ties the table's order
 * to the enumeration, and the list of all languages is derived from the table, so the order has to
 * be kept in one place only.
 */
#include "Sonqua/Shared/Language.h"

#include <array>
#include <utility>

#include "Platform/Foundation/RawValues.h"

namespace sonqua {

namespace {

struct LanguageEntry {
    Language::Case value;
    std::string_view rawValue;
    Script script;
};

// Ordered as the enumeration, so an entry is found by its case's index.
constexpr std::array languageEntries{
    LanguageEntry{Language::english, "en", Script::latin},
    LanguageEntry{Language::spanish, "es", Script::latin},
    LanguageEntry{Language::french, "fr", Script::latin},
    LanguageEntry{Language::german, "de", Script::latin},
    LanguageEntry{Language::italian, "it", Script::latin},
    LanguageEntry{Language::portuguese, "pt", Script::latin},
    LanguageEntry{Language::romanian, "ro", Script::latin},
    LanguageEntry{Language::dutch, "nl", Script::latin},
    LanguageEntry{Language::danish, "da", Script::latin},
    LanguageEntry{Language::swedish, "sv", Script::latin},
    LanguageEntry{Language::finnish, "fi", Script::latin},
    LanguageEntry{Language::hungarian, "hu", Script::latin},
    LanguageEntry{Language::estonian, "et", Script::latin},
    LanguageEntry{Language::latvian, "lv", Script::latin},
    LanguageEntry{Language::lithuanian, "lt", Script::latin},
    LanguageEntry{Language::maltese, "mt", Script::latin},
    LanguageEntry{Language::polish, "pl", Script::latin},
    LanguageEntry{Language::czech, "cs", Script::latin},
    LanguageEntry{Language::slovak, "sk", Script::latin},
    LanguageEntry{Language::slovenian, "sl", Script::latin},
    LanguageEntry{Language::croatian, "hr", Script::latin},
    LanguageEntry{Language::bosnian, "bs", Script::latin},
    LanguageEntry{Language::russian, "ru", Script::cyrillic},
    LanguageEntry{Language::ukrainian, "uk", Script::cyrillic},
    LanguageEntry{Language::belarusian, "be", Script::cyrillic},
    LanguageEntry{Language::bulgarian, "bg", Script::cyrillic},
    LanguageEntry{Language::serbian, "sr", Script::cyrillic},
    LanguageEntry{Language::greek, "el", Script::greek},
};

// Compares each entry's case with its position: Language::french has the value 2 and must sit at
// index 2. A new case therefore needs its entry at the matching place in the table.
constexpr bool tableFollowsEnumeration() {
    for (std::size_t index = 0; index < languageEntries.size(); ++index) {
        if (static_cast<std::size_t>(languageEntries[index].value) != index) {
            return false;
        }
    }
    return true;
}
static_assert(tableFollowsEnumeration());

// Expands the indices 0 to N - 1 into one initializer per entry, so the list is built at compile
// time and keeps the table's order.
template <std::size_t... Index>
constexpr std::array<Language, sizeof...(Index)> makeAllCases(std::index_sequence<Index...>) {
    return {Language(languageEntries[Index].value)...};
}

// Has static storage duration, so the span that allCases() returns stays valid for the whole
// program.
constexpr auto languages = makeAllCases(std::make_index_sequence<languageEntries.size()>{});

// The index is not checked here; it relies on the assertion above and on the Language holding a
// declared case.
const LanguageEntry& entry(Language language) {
    return languageEntries[static_cast<std::size_t>(language.value())];
}

} // namespace

std::optional<Language> Language::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<Language>(languageEntries, rawValue);
}

std::span<const Language> Language::allCases() {
    return languages;
}

std::string_view Language::rawValue() const {
    return entry(*this).rawValue;
}

Script Language::script() const {
    return entry(*this).script;
}

} // namespace sonqua
