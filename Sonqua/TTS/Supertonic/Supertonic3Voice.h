#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sonqua {

// The ten named voices of the model repository, each a style file "voice_styles/<raw value>.json".
class Supertonic3Voice {
public:
    enum class Case { f1, f2, f3, f4, f5, m1, m2, m3, m4, m5 };
    using enum Case;

    constexpr Supertonic3Voice(Case value) : value_(value) {}
    // Exact match of "F1" … "M5".
    static std::optional<Supertonic3Voice> fromRawValue(std::string_view rawValue);
    // The name upper-cased, then matched: "m1" and "M1" both give m1.
    static std::optional<Supertonic3Voice> fromName(std::string_view name);
    static std::vector<Supertonic3Voice> allCases();
    static constexpr Supertonic3Voice defaultVoice() { return m1; }

    constexpr Case value() const { return value_; }
    std::string_view rawValue() const;
    // "voice_styles/M1.json", relative to the model repository.
    std::string fileName() const;

    friend constexpr bool operator==(Supertonic3Voice, Supertonic3Voice) = default;

private:
    Case value_;
};

} // namespace sonqua
