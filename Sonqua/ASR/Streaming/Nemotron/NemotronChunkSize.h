#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "Sonqua/Shared/Repo.h"

namespace sonqua {

// The chunk length of an English Nemotron streaming model set; each has a repository of its own.
class NemotronChunkSize {
public:
    enum class Case { ms2240, ms1120, ms560 };

    static const NemotronChunkSize ms2240;
    static const NemotronChunkSize ms1120;
    static const NemotronChunkSize ms560;

    constexpr NemotronChunkSize(Case value) : value_(value) {}

    // 2240, 1120 or 560; anything else is no chunk size.
    static std::optional<NemotronChunkSize> fromRawValue(std::int64_t rawValue);
    // ms2240, ms1120, ms560.
    static std::span<const NemotronChunkSize> allCases();

    constexpr Case value() const { return value_; }
    std::int64_t rawValue() const;
    Repo repo() const;
    // The folder inside the remote repository: "nemotron_coreml_2240ms" and so on.
    std::string subdirectory() const;

    friend constexpr bool operator==(NemotronChunkSize, NemotronChunkSize) = default;

private:
    Case value_;
};

inline constexpr NemotronChunkSize NemotronChunkSize::ms2240{NemotronChunkSize::Case::ms2240};
inline constexpr NemotronChunkSize NemotronChunkSize::ms1120{NemotronChunkSize::Case::ms1120};
inline constexpr NemotronChunkSize NemotronChunkSize::ms560{NemotronChunkSize::Case::ms560};

} // namespace sonqua
