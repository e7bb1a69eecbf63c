/*
 * Builds the LS-EEND bundle names from two enumerations, the training set and the step. Small
 * constant tables hold the cases and each variant's name and repository, and the longer names are
 * put together from the shorter ones, so a change to a table entry reaches every path.
 */
#include "Sonqua/Shared/Catalogue/ModelNames/LSEEND.h"

#include <array>

#include <fmt/format.h>

namespace sonqua::ModelNames::LSEEND {

namespace {

constexpr std::array<StepSize, 5> steps{StepSize::step100ms, StepSize::step200ms, StepSize::step300ms,
                                        StepSize::step400ms, StepSize::step500ms};

// Rows are found by position, with the enumerator as the index, and `value` is not consulted. A
// new variant needs its row at the matching place, and an entry in `variants` too.
struct VariantEntry {
    Variant::Case value;
    std::string_view name;
    Repo::Case repo;
};

// Ordered as the enumeration.
constexpr std::array variantEntries{
    VariantEntry{Variant::ami, "ls_eend_ami", Repo::lseendAmi},
    VariantEntry{Variant::callhome, "ls_eend_ch", Repo::lseendCallHome},
    VariantEntry{Variant::dihard2, "ls_eend_dih2", Repo::lseendDihard2},
    VariantEntry{Variant::dihard3, "ls_eend_dih3", Repo::lseendDihard3},
};
constexpr std::array<Variant, 4> variants{Variant::ami, Variant::callhome, Variant::dihard2,
                                          Variant::dihard3};

} // namespace

std::optional<StepSize> StepSize::fromRawValue(int rawValue) {
    // The check has to precede the cast, which would accept any number and give a step without an
    // enumerator.
    if (rawValue < 1 || rawValue > 5) {
        return std::nullopt;
    }
    return StepSize(static_cast<Case>(rawValue));
}

std::span<const StepSize> StepSize::allCases() {
    return steps;
}

std::string StepSize::description() const {
    // The raw value supplies the hundreds, so 3 gives "300ms".
    return fmt::format("{}00ms", rawValue());
}

std::span<const Variant> Variant::allCases() {
    return variants;
}

std::string_view Variant::name() const {
    return variantEntries[static_cast<std::size_t>(value_)].name;
}

Repo Variant::repo() const {
    return variantEntries[static_cast<std::size_t>(value_)].repo;
}

std::string Variant::name(StepSize step) const {
    return fmt::format("{}_{}", name(), step.description());
}

std::string Variant::fileName(StepSize step) const {
    // The step appears twice, as folder and in the name: dihard3 at 200 ms gives
    // "200ms/ls_eend_dih3_200ms.mlmodelc".
    return fmt::format("{}/{}.mlmodelc", step.description(), name(step));
}

std::vector<std::string> bundle(Variant variant, StepSize step) {
    return {variant.fileName(step)};
}

std::vector<std::string> defaultBundle() {
    return bundle(defaultVariant, defaultStep);
}

std::set<std::string> requiredModels() {
    std::set<std::string> names;
    for (Variant variant : variants) {
        for (StepSize step : steps) {
            names.insert(variant.fileName(step));
        }
    }
    return names;
}

} // namespace sonqua::ModelNames::LSEEND
