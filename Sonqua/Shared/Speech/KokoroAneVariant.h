#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Sonqua/Shared/Repo.h"

namespace sonqua {

// The language set one Kokoro engine serves: English, Spanish and French share one repository, Mandarin
// and Japanese have their own. Each has its default voice and the voices it may use.
class KokoroAneVariant {
public:
    enum class Case { english, mandarin, japanese, spanish, french };
    using enum Case;

    constexpr KokoroAneVariant(Case value) : value_(value) {}

    // "english", "mandarin", "japanese", "spanish", "french", exactly.
    static std::optional<KokoroAneVariant> fromRawValue(std::string_view rawValue);
    static std::span<const KokoroAneVariant> allCases();

    constexpr Case value() const { return value_; }
    std::string_view rawValue() const;
    Repo repo() const;
    std::string_view defaultVoice() const;
    // Mandarin and Japanese keep their voice files in a "voices/" folder of the repository.
    bool useVoicesSubdir() const;
    // English lists 54 voices (of every language prefix), Mandarin 103, Japanese 5, Spanish 3, French 1.
    const std::vector<std::string>& knownVoices() const;

    friend constexpr bool operator==(KokoroAneVariant, KokoroAneVariant) = default;

private:
    Case value_;
};

} // namespace sonqua

template <> struct std::hash<sonqua::KokoroAneVariant> {
    std::size_t operator()(sonqua::KokoroAneVariant variant) const noexcept {
        return std::hash<std::string_view>{}(variant.rawValue());
    }
};
