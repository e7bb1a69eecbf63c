#pragma once

#include <cstddef>
#include <functional>

namespace sonqua {

// How a timeline averages frame values into a segment's activity.
class DiarizerActivityType {
public:
    enum class Case { sigmoids, logits };
    using enum Case;

    using Evaluation = float (*)(float value);

    constexpr DiarizerActivityType(Case value) : value_(value) {}

    constexpr Case value() const { return value_; }
    // What one frame value adds to the activity: the value itself for sigmoids; for logits, the
    // logit of the value clamped to [0.000001, 0.999999].
    Evaluation evaluationFunction() const;

    friend constexpr bool operator==(DiarizerActivityType, DiarizerActivityType) = default;

private:
    Case value_;
};

} // namespace sonqua

template <> struct std::hash<sonqua::DiarizerActivityType> {
    std::size_t operator()(sonqua::DiarizerActivityType type) const noexcept {
        return std::hash<sonqua::DiarizerActivityType::Case>{}(type.value());
    }
};
