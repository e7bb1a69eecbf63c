/*
 * Maps the engine's variants to and from their text names and to their repositories.
 */
#include "Sonqua/Shared/MurrelVariant.h"

#include <array>

namespace sonqua {

namespace {
// Static storage keeps the span from allCases valid for the whole run.
constexpr std::array<MurrelVariant, 2> cases{MurrelVariant::micro, MurrelVariant::nano};
} // namespace

std::optional<MurrelVariant> MurrelVariant::fromRawValue(std::string_view rawValue) {
    for (MurrelVariant variant : cases) {
        if (variant.rawValue() == rawValue) {
            return variant;
        }
    }
    return std::nullopt;
}

std::span<const MurrelVariant> MurrelVariant::allCases() {
    return cases;
}

std::string_view MurrelVariant::rawValue() const {
    // Whatever is not micro counts as nano, here and in repo(), so a new case needs both changed
    // as well as the array above.
    return value_ == Case::micro ? "micro" : "nano";
}

Repo MurrelVariant::repo() const {
    return value_ == Case::micro ? Repo::murrelMicro : Repo::murrelNano;
}

} // namespace sonqua
