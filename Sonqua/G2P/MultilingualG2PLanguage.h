#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sonqua {

// The languages of the multilingual G2P model; the raw value is the tag code its prompt carries.
class MultilingualG2PLanguage {
public:
    enum class Case {
        americanEnglish,
        britishEnglish,
        spanish,
        french,
        hindi,
        italian,
        japanese,
        brazilianPortuguese,
        mandarinChinese,
    };
    using enum Case;

    constexpr MultilingualG2PLanguage(Case value) : value_(value) {}

    // "eng-us", "eng-uk", "spa", "fra", "hin", "ita", "jpn", "por-bz", "cmn", exactly.
    static std::optional<MultilingualG2PLanguage> fromRawValue(std::string_view rawValue);
    static std::span<const MultilingualG2PLanguage> allCases();
    // By the voice name's first two characters, case-sensitive: "af" and "am" American English, "bf" and
    // "bm" British English, then "e", "f", "h", "i", "j", "p", "z" with "f" or "m".
    static std::optional<MultilingualG2PLanguage> fromKokoroVoice(std::string_view voice);

    constexpr Case value() const { return value_; }
    std::string_view rawValue() const;
    std::string_view charsiuCode() const { return rawValue(); }
    // "<" + code + ">: ", the prompt put before a word.
    std::string prefix() const;

    friend constexpr bool operator==(MultilingualG2PLanguage, MultilingualG2PLanguage) = default;

private:
    Case value_;
};

} // namespace sonqua

template <> struct std::hash<sonqua::MultilingualG2PLanguage> {
    std::size_t operator()(sonqua::MultilingualG2PLanguage language) const noexcept {
        return std::hash<std::string_view>{}(language.rawValue());
    }
};
