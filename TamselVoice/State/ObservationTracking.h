#pragma once

// The template part of withObservationTracking; included by Observation.h only.

namespace tamsel::app {

namespace observation_detail {

// Opens a scope on construction and closes it on destruction, so a throwing `apply` leaves none open.
class OpenScope {
public:
    OpenScope();
    ~OpenScope();
    OpenScope(const OpenScope&) = delete;
    OpenScope& operator=(const OpenScope&) = delete;

    ObservationScope& scope() { return scope_; }

private:
    ObservationScope scope_;
};

} // namespace observation_detail

template <typename Apply>
std::invoke_result_t<Apply&> withObservationTracking(Apply&& apply, std::function<void()> onChange) {
    observation_detail::OpenScope open;
    if constexpr (std::is_void_v<std::invoke_result_t<Apply&>>) {
        apply();
        open.scope().finish(std::move(onChange));
    } else {
        auto result = apply();
        open.scope().finish(std::move(onChange));
        return result;
    }
}

} // namespace tamsel::app
