#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Sonqua/Shared/Repo.h"

// The LS-EEND diarizer's bundles: one per training set and step size (repositories `lseendAmi`,
// `lseendCallHome`, `lseendDihard2`, `lseendDihard3`).
namespace sonqua::ModelNames::LSEEND {

// The step between two outputs, 100 to 500 ms; the raw value counts hundreds of milliseconds.
class StepSize {
public:
    enum class Case { step100ms = 1, step200ms = 2, step300ms = 3, step400ms = 4, step500ms = 5 };
    using enum Case;

    constexpr StepSize(Case value) : value_(value) {}

    // 1 to 5; anything else is nothing.
    static std::optional<StepSize> fromRawValue(int rawValue);
    static std::span<const StepSize> allCases();

    constexpr Case value() const { return value_; }
    constexpr int rawValue() const { return static_cast<int>(value_); }
    // "100ms" to "500ms".
    std::string description() const;

    friend constexpr bool operator==(StepSize, StepSize) = default;

private:
    Case value_;
};

// The training set a model was made for.
class Variant {
public:
    enum class Case { ami, callhome, dihard2, dihard3 };
    using enum Case;

    constexpr Variant(Case value) : value_(value) {}

    static std::span<const Variant> allCases();

    constexpr Case value() const { return value_; }
    // "ls_eend_ami"; also the variant's text description.
    std::string_view name() const;
    Repo repo() const;
    // "ls_eend_ami_100ms".
    std::string name(StepSize step) const;
    // "100ms/ls_eend_ami_100ms.mlmodelc".
    std::string fileName(StepSize step) const;

    friend constexpr bool operator==(Variant, Variant) = default;

private:
    Case value_;
};

inline constexpr Variant defaultVariant = Variant::dihard3;
inline constexpr StepSize defaultStep = StepSize::step100ms;

// The one file name of the variant and step, as a list.
std::vector<std::string> bundle(Variant variant, StepSize step);
// "100ms/ls_eend_dih3_100ms.mlmodelc", as a list.
std::vector<std::string> defaultBundle();
// Every variant with every step: twenty bundles.
std::set<std::string> requiredModels();

} // namespace sonqua::ModelNames::LSEEND

template <> struct std::hash<sonqua::ModelNames::LSEEND::StepSize> {
    std::size_t operator()(sonqua::ModelNames::LSEEND::StepSize step) const noexcept {
        return std::hash<int>{}(step.rawValue());
    }
};

template <> struct std::hash<sonqua::ModelNames::LSEEND::Variant> {
    std::size_t operator()(sonqua::ModelNames::LSEEND::Variant variant) const noexcept {
        return std::hash<sonqua::ModelNames::LSEEND::Variant::Case>{}(variant.value());
    }
};
