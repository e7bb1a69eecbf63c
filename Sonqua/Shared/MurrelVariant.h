#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "Sonqua/Shared/Repo.h"

namespace sonqua {

// The two sizes of the Murrel engine, each a folder of one repository.
class MurrelVariant {
public:
    enum class Case { micro, nano };
    using enum Case;

    constexpr MurrelVariant(Case value) : value_(value) {}

    // "micro" or "nano", exactly.
    static std::optional<MurrelVariant> fromRawValue(std::string_view rawValue);
    static std::span<const MurrelVariant> allCases();

    constexpr Case value() const { return value_; }
    std::string_view rawValue() const;
    std::string_view subdirectory() const { return rawValue(); }
    // murrelMicro or murrelNano.
    Repo repo() const;

    friend constexpr bool operator==(MurrelVariant, MurrelVariant) = default;

private:
    Case value_;
};

} // namespace sonqua
