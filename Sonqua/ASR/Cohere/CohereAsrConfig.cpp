/*
 * Describes the languages of the Cohere model by looking up code, token id and English name in one
 * constant table. A language is a small value whose number is its row, so the accessors are plain
 * lookups, and only fromRawValue searches. The prompt is assembled from fixed special tokens
 * around the language's id.
 */
#include "Sonqua/ASR/Cohere/CohereAsrConfig.h"

namespace sonqua {

namespace {

using CohereLanguage = CohereAsrConfig::Language;

struct CohereLanguageEntry {
    std::string_view rawValue;
    int tokenId;
    std::string_view englishName;
};

// Indexed by case.
constexpr std::array<CohereLanguageEntry, 14> cohereLanguageTable{{
    {"en", 62, "English"},
    {"fr", 69, "French"},
    {"de", 76, "German"},
    {"es", 169, "Spanish"},
    {"it", 97, "Italian"},
    {"pt", 149, "Portuguese"},
    {"nl", 60, "Dutch"},
    {"pl", 148, "Polish"},
    {"el", 77, "Greek"},
    {"ar", 28, "Arabic"},
    {"ja", 98, "Japanese"},
    {"zh", 50, "Chinese"},
    {"vi", 194, "Vietnamese"},
    {"ko", 110, "Korean"},
}};

// Sets the order that allCases() reports and fromRawValue() searches. A language added to the
// table must be listed here too, or neither will find it.
constexpr std::array<CohereLanguage, 14> allCohereLanguages{
    CohereLanguage::english,    CohereLanguage::french,     CohereLanguage::german,   CohereLanguage::spanish,
    CohereLanguage::italian,    CohereLanguage::portuguese, CohereLanguage::dutch,    CohereLanguage::polish,
    CohereLanguage::greek,      CohereLanguage::arabic,     CohereLanguage::japanese, CohereLanguage::chinese,
    CohereLanguage::vietnamese, CohereLanguage::korean,
};

const CohereLanguageEntry& cohereLanguageEntry(CohereLanguage language) {
    return cohereLanguageTable[static_cast<std::size_t>(language.value())];
}

} // namespace

std::optional<CohereLanguage> CohereLanguage::fromRawValue(std::string_view rawValue) {
    // The match is exact and case-sensitive: "fr" gives french, while "FR" and "fr-CA" give
    // nullopt.
    for (const CohereLanguage language : allCohereLanguages) {
        if (cohereLanguageEntry(language).rawValue == rawValue) {
            return language;
        }
    }
    return std::nullopt;
}

// The span views a constant with static storage, so it stays valid.
std::span<const CohereLanguage> CohereLanguage::allCases() {
    return allCohereLanguages;
}

std::string_view CohereLanguage::rawValue() const {
    return cohereLanguageEntry(*this).rawValue;
}

std::string_view CohereLanguage::englishName() const {
    return cohereLanguageEntry(*this).englishName;
}

int CohereLanguage::tokenId() const {
    return cohereLanguageEntry(*this).tokenId;
}

std::array<int, 10> CohereLanguage::promptSequence() const {
    using Tokens = CohereAsrConfig::SpecialTokens;
    // The language id fills both index 4 and index 5, so French gives 69 twice.
    return {Tokens::wordBoundary,
            Tokens::startOfContext,
            Tokens::startToken,
            Tokens::emoUndefined,
            tokenId(),
            tokenId(),
            Tokens::pnc,
            Tokens::noitn,
            Tokens::notimestamp,
            Tokens::nodiarize};
}

} // namespace sonqua
