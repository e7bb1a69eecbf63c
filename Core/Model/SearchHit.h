#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/UUID.h"

namespace tamsel {

// One document the full-text search found: a meeting or a dictation, with a one-line
// excerpt of the text that matched best.
struct SearchHit {
    class Kind {
    public:
        enum class Case { meeting, dictation };
        using enum Case;

        constexpr Kind(Case value) : value_(value) {}

        static std::optional<Kind> fromRawValue(std::string_view rawValue);

        constexpr Case value() const { return value_; }
        std::string_view rawValue() const;

        friend constexpr bool operator==(Kind, Kind) = default;

    private:
        Case value_;
    };

    Kind kind = Kind::meeting;
    // The meeting's or the dictation's id.
    platform::UUID id;
    std::string snippet;

    friend bool operator==(const SearchHit&, const SearchHit&) = default;
};

} // namespace tamsel

template <> struct std::hash<tamsel::SearchHit::Kind> {
    std::size_t operator()(tamsel::SearchHit::Kind kind) const noexcept {
        return std::hash<tamsel::SearchHit::Kind::Case>{}(kind.value());
    }
};
