/*
 * Answers every language query from one constant table: raw value and voice prefix are searched
 * for row by row, while a known language indexes its row directly. The table's row order therefore
 * has to follow the enum.
 */
#include "Sonqua/G2P/MultilingualG2PLanguage.h"

#include <array>

#include "Platform/Foundation/RawValues.h"

namespace sonqua {

namespace {

// One row per language; the views refer to string literals, so they stay valid for the whole run.
struct LanguageEntry {
    MultilingualG2PLanguage::Case value;
    std::string_view rawValue;
    std::string_view femaleVoicePrefix;
    std::string_view maleVoicePrefix;
};

// Indexed by case.
constexpr std::array<LanguageEntry, 9> languageTable{{
    {MultilingualG2PLanguage::americanEnglish, "eng-us", "af", "am"},
    {MultilingualG2PLanguage::britishEnglish, "eng-uk", "bf", "bm"},
    {MultilingualG2PLanguage::spanish, "spa", "ef", "em"},
    {MultilingualG2PLanguage::french, "fra", "ff", "fm"},
    {MultilingualG2PLanguage::hindi, "hin", "hf", "hm"},
    {MultilingualG2PLanguage::italian, "ita", "if", "im"},
    {MultilingualG2PLanguage::japanese, "jpn", "jf", "jm"},
    {MultilingualG2PLanguage::brazilianPortuguese, "por-bz", "pf", "pm"},
    {MultilingualG2PLanguage::mandarinChinese, "cmn", "zf", "zm"},
}};

// Kept in the enum's order too; a new language needs an entry here, a table row and an enum value.
constexpr std::array<MultilingualG2PLanguage, 9> allLanguages{
    MultilingualG2PLanguage::americanEnglish, MultilingualG2PLanguage::britishEnglish,
    MultilingualG2PLanguage::spanish,         MultilingualG2PLanguage::french,
    MultilingualG2PLanguage::hindi,           MultilingualG2PLanguage::italian,
    MultilingualG2PLanguage::japanese,        MultilingualG2PLanguage::brazilianPortuguese,
    MultilingualG2PLanguage::mandarinChinese,
};

} // namespace

std::optional<MultilingualG2PLanguage> MultilingualG2PLanguage::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<MultilingualG2PLanguage>(languageTable, rawValue);
}

// The span refers to static storage, so callers may keep it.
std::span<const MultilingualG2PLanguage> MultilingualG2PLanguage::allCases() {
    return allLanguages;
}

std::optional<MultilingualG2PLanguage> MultilingualG2PLanguage::fromKokoroVoice(std::string_view voice) {
    // The prefixes are ASCII, so two bytes are two characters whenever they can match.
    if (voice.size() < 2) {
        return std::nullopt;
    }
    const std::string_view prefix = voice.substr(0, 2);
    // No prefix occurs twice, so row order does not affect the answer. A name starting with "zf"
    // or "zm" gives mandarinChinese; "zx" gives none.
    for (const LanguageEntry& entry : languageTable) {
        if (entry.femaleVoicePrefix == prefix || entry.maleVoicePrefix == prefix) {
            return entry.value;
        }
    }
    return std::nullopt;
}

std::string_view MultilingualG2PLanguage::rawValue() const {
    // The index is unchecked: a row out of enum order would return another language's code.
    return languageTable[static_cast<std::size_t>(value_)].rawValue;
}

// French gives "<fra>: ", trailing space included.
std::string MultilingualG2PLanguage::prefix() const {
    return "<" + std::string(rawValue()) + ">: ";
}

} // namespace sonqua
