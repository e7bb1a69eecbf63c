#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "Platform/Log/LogType.h"

namespace sonqua {

// How severe a message of the package's logger is; the logger filters by it and its console line
// names it.
class LogLevel {
public:
    enum class Case : int { debug = 0, info = 1, notice = 2, warning = 3, error = 4, fault = 5 };
    using enum Case;

    constexpr LogLevel(Case value) : value_(value) {}
    static std::optional<LogLevel> fromRawValue(int rawValue);

    constexpr Case value() const { return value_; }
    constexpr int rawValue() const { return static_cast<int>(value_); }
    // "DEBUG", "INFO", "NOTICE", "WARN", "ERROR", "FAULT".
    std::string_view consoleLabel() const;
    // Warnings are errors to the process log: it has no warning type.
    platform::LogType logType() const;

    friend constexpr auto operator<=>(const LogLevel&, const LogLevel&) = default;

private:
    Case value_;
};

} // namespace sonqua

template <> struct std::hash<sonqua::LogLevel> {
    std::size_t operator()(sonqua::LogLevel level) const noexcept {
        return std::hash<int>()(level.rawValue());
    }
};
