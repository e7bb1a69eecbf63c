#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sonqua {

// The package's bridge to the text-normalization library's grammar-based written-to-spoken
// normalization, for its seven languages. Stateless; any thread may call.
class NemoTextNormalizer {
public:
    // The languages, with the library's codes as raw values.
    class Language {
    public:
        enum class Case { english, mandarin, japanese, french, spanish, german, hindi };
        using enum Case;

        constexpr Language(Case value) : value_(value) {}

        // "en", "zh", "ja", "fr", "es", "de", "hi", exactly (lower case).
        static std::optional<Language> fromRawValue(std::string_view rawValue);
        static std::span<const Language> allCases();

        constexpr Case value() const { return value_; }
        std::string_view rawValue() const;

        friend constexpr bool operator==(Language, Language) = default;

    private:
        Case value_;
    };

    // The library's answer, even when it equals the text; the text itself when the library gives none.
    static std::string normalize(std::string_view text, Language language);
    // The library's answer alone, UTF-8 repaired; absent when it gives none (and for a text holding a
    // NUL, which the library cannot be given whole).
    static std::optional<std::string> grammarAnswer(std::string_view text, Language language);
    // The normalizer is built into the program.
    static bool isAvailable() { return true; }
};

} // namespace sonqua
