#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sonqua {

// The weight precision of a vector-estimator variant.
class Supertonic3Quantization {
public:
    enum class Case { int8, int6, int4 };
    using enum Case;

    constexpr Supertonic3Quantization(Case value) : value_(value) {}
    // Exact match of "int8", "int6" or "int4".
    static std::optional<Supertonic3Quantization> fromRawValue(std::string_view rawValue);
    static std::vector<Supertonic3Quantization> allCases();

    constexpr Case value() const { return value_; }
    std::string_view rawValue() const;

    friend constexpr bool operator==(Supertonic3Quantization, Supertonic3Quantization) = default;
    friend constexpr auto operator<=>(Supertonic3Quantization, Supertonic3Quantization) = default;

private:
    Case value_;
};

// Which vector estimator to fetch and load: one model for any latent length with quantized weights, three
// fixed-length ones (128, 256, 512 frames) for the Neural Engine, or the repository's 16-bit default.
class Supertonic3VectorEstimator {
public:
    enum class Kind { dynamic, aneBucketed, fp16Dynamic };

    static Supertonic3VectorEstimator dynamic(Supertonic3Quantization quantization) {
        return {Kind::dynamic, quantization};
    }
    static Supertonic3VectorEstimator aneBucketed(Supertonic3Quantization quantization) {
        return {Kind::aneBucketed, quantization};
    }
    static Supertonic3VectorEstimator fp16Dynamic() {
        return {Kind::fp16Dynamic, Supertonic3Quantization::int8};
    }
    // aneBucketed(int4).
    static Supertonic3VectorEstimator defaultVariant() { return aneBucketed(Supertonic3Quantization::int4); }

    Kind kind() const { return kind_; }
    // None for fp16Dynamic.
    std::optional<Supertonic3Quantization> quantization() const;
    // "dyn-int8", "ane-int4"; none for fp16Dynamic.
    std::optional<std::string> downloadVariant() const;

    friend bool operator==(const Supertonic3VectorEstimator& a, const Supertonic3VectorEstimator& b) {
        return a.kind_ == b.kind_ && (a.kind_ == Kind::fp16Dynamic || a.quantization_ == b.quantization_);
    }

private:
    Supertonic3VectorEstimator(Kind kind, Supertonic3Quantization quantization)
        : kind_(kind), quantization_(quantization) {}

    Kind kind_;
    Supertonic3Quantization quantization_;
};

} // namespace sonqua
