#include "Sonqua/Shared/Language.h"

#include <algorithm>
#include <array>
#include <utility>

namespace sonqua {

namespace {

struct Entry {
    Language::Case value;
    std::string_view rawValue;
    Script script;
};

// Ordered as the enumeration, so an entry is found by its case's index.
constexpr std::array entries{
    Entry{Language::english, "en", Script::latin},       Entry{Language::spanish, "es", Script::latin},
    Entry{Language::french, "fr", Script::latin},        Entry{Language::german, "de", Script::latin},
    Entry{Language::italian, "it", Script::latin},       Entry{Language::portuguese, "pt", Script::latin},
    Entry{Language::romanian, "ro", Script::latin},      Entry{Language::dutch, "nl", Script::latin},
    Entry{Language::danish, "da", Script::latin},        Entry{Language::swedish, "sv", Script::latin},
    Entry{Language::finnish, "fi", Script::latin},       Entry{Language::hungarian, "hu", Script::latin},
    Entry{Language::estonian, "et", Script::latin},      Entry{Language::latvian, "lv", Script::latin},
    Entry{Language::lithuanian, "lt", Script::latin},    Entry{Language::maltese, "mt", Script::latin},
    Entry{Language::polish, "pl", Script::latin},        Entry{Language::czech, "cs", Script::latin},
    Entry{Language::slovak, "sk", Script::latin},        Entry{Language::slovenian, "sl", Script::latin},
    Entry{Language::croatian, "hr", Script::latin},      Entry{Language::bosnian, "bs", Script::latin},
    Entry{Language::russian, "ru", Script::cyrillic},    Entry{Language::ukrainian, "uk", Script::cyrillic},
    Entry{Language::belarusian, "be", Script::cyrillic}, Entry{Language::bulgarian, "bg", Script::cyrillic},
    Entry{Language::serbian, "sr", Script::cyrillic},    Entry{Language::greek, "el", Script::greek},
};

constexpr bool tableFollowsEnumeration() {
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (static_cast<std::size_t>(entries[index].value) != index) {
            return false;
        }
    }
    return true;
}
static_assert(tableFollowsEnumeration());

template <std::size_t... Index>
constexpr std::array<Language, sizeof...(Index)> makeAllCases(std::index_sequence<Index...>) {
    return {Language(entries[Index].value)...};
}

constexpr auto languages = makeAllCases(std::make_index_sequence<entries.size()>{});

const Entry& entry(Language language) {
    return entries[static_cast<std::size_t>(language.value())];
}

} // namespace

std::optional<Language> Language::fromRawValue(std::string_view rawValue) {
    const auto found = std::ranges::find(entries, rawValue, &Entry::rawValue);
    if (found == entries.end()) {
        return std::nullopt;
    }
    return Language(found->value);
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
