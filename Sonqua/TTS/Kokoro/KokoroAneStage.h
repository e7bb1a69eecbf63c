#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace sonqua {

// The seven stage models of the Kokoro acoustic model, in the order the chain runs them.
class KokoroAneStage {
public:
    enum class Case { albert, postAlbert, alignment, prosody, noise, vocoder, tail };
    using enum Case;

    constexpr KokoroAneStage(Case value) : value_(value) {}

    // The case names, case-sensitive.
    static std::optional<KokoroAneStage> fromRawValue(std::string_view rawValue);
    // Chain order.
    static std::span<const KokoroAneStage> allCases();

    constexpr Case value() const { return value_; }
    std::string_view rawValue() const;
    // The compiled bundle's folder name, "KokoroAlbert.mlmodelc" to "KokoroTail_v2.mlmodelc".
    std::string_view bundleName() const;

    friend constexpr bool operator==(KokoroAneStage, KokoroAneStage) = default;
    friend constexpr auto operator<=>(KokoroAneStage a, KokoroAneStage b) { return a.value_ <=> b.value_; }

private:
    Case value_;
};

} // namespace sonqua
