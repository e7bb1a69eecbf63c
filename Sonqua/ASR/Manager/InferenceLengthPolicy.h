#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace sonqua {

// How one encoder pass declares the audio's length to the models, as a set of options. The
// empty set is the normal pass; the others are tried when a pass over speech decoded nothing.
class InferenceLengthPolicy {
public:
    // The encoder is told the whole mel tensor is valid.
    static const InferenceLengthPolicy encoderFull;
    // The preprocessor is told the whole (padded) buffer is valid.
    static const InferenceLengthPolicy preprocessorFull;
    // The audio is cut by 0.2 s and to whole frames (keeping at least 2 s) and declared so everywhere.
    static const InferenceLengthPolicy trimmedTail;

    constexpr InferenceLengthPolicy() = default;
    constexpr explicit InferenceLengthPolicy(std::int64_t rawValue) : rawValue_(rawValue) {}

    constexpr std::int64_t rawValue() const { return rawValue_; }
    constexpr bool isEmpty() const { return rawValue_ == 0; }
    constexpr bool contains(InferenceLengthPolicy other) const {
        return (rawValue_ & other.rawValue_) == other.rawValue_;
    }
    constexpr bool isSubset(InferenceLengthPolicy of) const { return of.contains(*this); }
    friend constexpr InferenceLengthPolicy operator|(InferenceLengthPolicy a, InferenceLengthPolicy b) {
        return InferenceLengthPolicy(a.rawValue_ | b.rawValue_);
    }
    friend constexpr InferenceLengthPolicy operator&(InferenceLengthPolicy a, InferenceLengthPolicy b) {
        return InferenceLengthPolicy(a.rawValue_ & b.rawValue_);
    }

    // The option names joined by "+", "encoderFull+trimmedTail"; "actual" for the empty set.
    std::string description() const;

    friend constexpr bool operator==(InferenceLengthPolicy, InferenceLengthPolicy) = default;

private:
    std::int64_t rawValue_ = 0;
};

inline constexpr InferenceLengthPolicy InferenceLengthPolicy::encoderFull{1};
inline constexpr InferenceLengthPolicy InferenceLengthPolicy::preprocessorFull{2};
inline constexpr InferenceLengthPolicy InferenceLengthPolicy::trimmedTail{4};

// Tried in this order when a pass over speech decoded nothing.
inline constexpr std::array<InferenceLengthPolicy, 5> emptyDecodeRecoveryPolicies{
    InferenceLengthPolicy::encoderFull,
    InferenceLengthPolicy::preprocessorFull,
    InferenceLengthPolicy::trimmedTail,
    InferenceLengthPolicy::encoderFull | InferenceLengthPolicy::trimmedTail,
    InferenceLengthPolicy::preprocessorFull | InferenceLengthPolicy::trimmedTail,
};

} // namespace sonqua
