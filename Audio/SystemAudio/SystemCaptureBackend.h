#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace tamsel {

// Where system audio comes from: the process tap, the screen-capture fallback, or a fixture file (which
// no live capture selects).
class SystemCaptureBackend {
public:
    enum class Case { processTap, screenCapture, fixture };
    using enum Case;

    constexpr SystemCaptureBackend(Case value) : value_(value) {}

    // Raw values are the case names, case-sensitive.
    static std::optional<SystemCaptureBackend> fromRawValue(std::string_view rawValue);

    constexpr Case value() const { return value_; }
    std::string_view rawValue() const;

    friend constexpr bool operator==(SystemCaptureBackend, SystemCaptureBackend) = default;

private:
    Case value_;
};

} // namespace tamsel

template <> struct std::hash<tamsel::SystemCaptureBackend> {
    std::size_t operator()(tamsel::SystemCaptureBackend backend) const noexcept {
        return std::hash<tamsel::SystemCaptureBackend::Case>{}(backend.value());
    }
};
