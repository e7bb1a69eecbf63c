/*
 * Passes text and a language code to a C text-normalization library and turns its answer into an
 * owned, repaired string. grammarAnswer reports the lack of an answer as an empty optional, and
 * normalize builds on it by falling back to the input. Language ties each case to its code through
 * one table, read by position in one direction and searched by code in the other.
 */
#include "Sonqua/TTS/Shared/NemoTextNormalizer.h"

#include <array>
#include <memory>

#include "Platform/Foundation/RawValues.h"
#include "Platform/Foundation/Utf8.h"
#include "textnorm/include/textnorm.h"

namespace sonqua {

namespace {

// Indexed by case.
constexpr std::array<std::pair<NemoTextNormalizer::Language::Case, std::string_view>, 7> languageCodes{{
    {NemoTextNormalizer::Language::english, "en"},
    {NemoTextNormalizer::Language::mandarin, "zh"},
    {NemoTextNormalizer::Language::japanese, "ja"},
    {NemoTextNormalizer::Language::french, "fr"},
    {NemoTextNormalizer::Language::spanish, "es"},
    {NemoTextNormalizer::Language::german, "de"},
    {NemoTextNormalizer::Language::hindi, "hi"},
}};

constexpr std::array<NemoTextNormalizer::Language, 7> allLanguages{
    NemoTextNormalizer::Language::english,  NemoTextNormalizer::Language::mandarin,
    NemoTextNormalizer::Language::japanese, NemoTextNormalizer::Language::french,
    NemoTextNormalizer::Language::spanish,  NemoTextNormalizer::Language::german,
    NemoTextNormalizer::Language::hindi,
};

// Gives the string back through the library's own release function; unique_ptr does not call it
// for a null answer.
struct LibraryStringRelease {
    void operator()(char* text) const { nemo_free_string(text); }
};

} // namespace

std::optional<NemoTextNormalizer::Language>
NemoTextNormalizer::Language::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<Language>(languageCodes, rawValue);
}

std::span<const NemoTextNormalizer::Language> NemoTextNormalizer::Language::allCases() {
    return allLanguages;
}

std::string_view NemoTextNormalizer::Language::rawValue() const {
    // The case's number is the index, so the table must keep the enum's declaration order; a new
    // case takes the same place in both.
    return languageCodes[static_cast<std::size_t>(value_)].second;
}

std::optional<std::string> NemoTextNormalizer::grammarAnswer(std::string_view text, Language language) {
    if (text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    // A string_view need not end in a NUL, which the C call relies on, hence the two copies.
    const std::string argument(text);
    const std::string code(language.rawValue());
    const std::unique_ptr<char, LibraryStringRelease> answer(nemo_tn_fst(argument.c_str(), code.c_str()));
    if (answer == nullptr) {
        return std::nullopt;
    }
    return platform::repairedUtf8(answer.get());
}

std::string NemoTextNormalizer::normalize(std::string_view text, Language language) {
    return grammarAnswer(text, language).value_or(std::string(text));
}

} // namespace sonqua
