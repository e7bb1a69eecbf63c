#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sonqua {

// The PocketTTS language packs. The "_24l" packs have 24 transformer layers, the others 6; only
// `french24L` prepares text by French rules.
class PocketTtsLanguage {
public:
    enum class Case {
        english,
        french24L,
        german,
        german24L,
        italian,
        italian24L,
        portuguese,
        portuguese24L,
        spanish,
        spanish24L,
    };
    using enum Case;

    constexpr PocketTtsLanguage(Case value) : value_(value) {}

    // Exact raw values only: "french_24l" is French, "french" and "French_24l" are nothing.
    static std::optional<PocketTtsLanguage> fromRawValue(std::string_view rawValue);
    // Every pack, in declaration order.
    static std::span<const PocketTtsLanguage> allCases();

    constexpr Case value() const { return value_; }
    std::string_view rawValue() const;
    // The pack's folder in the model repository: "v2.1/" + the raw value.
    std::string repoSubdirectory() const;
    // FlowLM layers, and so key/value cache layers, of the pack.
    int transformerLayers() const;

    friend constexpr bool operator==(PocketTtsLanguage, PocketTtsLanguage) = default;

private:
    Case value_;
};

} // namespace sonqua

template <> struct std::hash<sonqua::PocketTtsLanguage> {
    std::size_t operator()(sonqua::PocketTtsLanguage language) const noexcept {
        return std::hash<sonqua::PocketTtsLanguage::Case>{}(language.value());
    }
};
