#pragma once

#include <string>
#include <type_traits>

#include <fmt/format.h>

// Privacy marks for log arguments. Log text is copied into problem reports, so an
// argument is only shown when it is known to be harmless:
//   logger.error("store open failed: {}", platform::log::pub(error.what()));
// Unmarked arguments follow the unified log's default: numbers and booleans are shown,
// everything else (strings above all) is replaced by "<private>" in every sink.
// A mark refers to its value; make it inside the log call, never keep it.
namespace platform::log {

template <typename T> struct Public { const T& value; };

template <typename T> struct Private { const T& value; };

template <typename T> Public<T> pub(const T& value) {
    return {value};
}
template <typename T> Private<T> priv(const T& value) {
    return {value};
}

namespace detail {

template <typename T> struct DefaultMark {
    using type = std::conditional_t<std::is_arithmetic_v<T>, Public<T>, Private<T>>;
};
template <typename T> struct DefaultMark<Public<T>> { using type = Public<T>; };
template <typename T> struct DefaultMark<Private<T>> { using type = Private<T>; };

} // namespace detail

// The mark an argument of type T carries in a log call.
template <typename T> using Marked = typename detail::DefaultMark<std::remove_cvref_t<T>>::type;

template <typename T> Marked<T> mark(const T& value) {
    if constexpr (std::is_same_v<Marked<T>, T>) {
        return value;
    } else {
        return Marked<T>{value};
    }
}

// A format string checked at compile time against the marked arguments.
template <typename... Args> using Format = fmt::format_string<Marked<Args>...>;

template <typename... Args> std::string formatMessage(Format<Args...> format, const Args&... args) {
    return fmt::format(format, mark(args)...);
}

} // namespace platform::log

// A public argument formats like its value, with the same format options.
template <typename T, typename Char>
struct fmt::formatter<platform::log::Public<T>, Char> : fmt::formatter<std::decay_t<const T>, Char> {
    template <typename Context>
    auto format(const platform::log::Public<T>& argument, Context& context) const {
        return fmt::formatter<std::decay_t<const T>, Char>::format(argument.value, context);
    }
};

// A private argument is never formatted; whatever its format options, it prints "<private>".
template <typename T, typename Char> struct fmt::formatter<platform::log::Private<T>, Char> {
    constexpr auto parse(fmt::basic_format_parse_context<Char>& context) {
        auto position = context.begin();
        while (position != context.end() && *position != '}') {
            ++position;
        }
        return position;
    }
    template <typename Context> auto format(const platform::log::Private<T>&, Context& context) const {
        return fmt::format_to(context.out(), "<private>");
    }
};
