#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace sonqua {

// Writing systems a recognizer's output can be held to.
enum class Script { latin, cyrillic, greek };

// A language a multilingual recognizer can be asked to prefer, with its two-letter
// code and its script.
class Language {
public:
    enum class Case {
        english,
        spanish,
        french,
        german,
        italian,
        portuguese,
        romanian,
        dutch,
        danish,
        swedish,
        finnish,
        hungarian,
        estonian,
        latvian,
        lithuanian,
        maltese,
        polish,
        czech,
        slovak,
        slovenian,
        croatian,
        bosnian,
        russian,
        ukrainian,
        belarusian,
        bulgarian,
        serbian,
        greek,
    };
    using enum Case;

    constexpr Language(Case value) : value_(value) {}

    // Exact codes only: "en" is English, "EN" and "eng" are nothing.
    static std::optional<Language> fromRawValue(std::string_view rawValue);
    // Every language, in the order of the table in Language.cpp.
    static std::span<const Language> allCases();

    constexpr Case value() const { return value_; }
    std::string_view rawValue() const;
    Script script() const;

    friend constexpr bool operator==(Language, Language) = default;

private:
    Case value_;
};

} // namespace sonqua

template <> struct std::hash<sonqua::Language> {
    std::size_t operator()(sonqua::Language language) const noexcept {
        return std::hash<sonqua::Language::Case>{}(language.value());
    }
};
