#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace sonqua {

// Which Parakeet TDT model variant a model set is, with the numbers the recognizer takes from it.
class AsrModelVersion {
public:
    enum class Case : std::uint8_t { v2, v3, redux, ultra, tdtCtc110m, tdtJa };
    using enum Case;

    constexpr AsrModelVersion(Case value) : value_(value) {}

    static std::span<const AsrModelVersion> allCases();

    constexpr Case value() const { return value_; }
    // The case name, "tdtCtc110m".
    std::string_view name() const;
    int blankId() const;
    int decoderLayers() const;
    std::int64_t encoderHiddenSize() const;
    // The preprocessor computes the encoder output too; there is no encoder model.
    bool hasFusedEncoder() const;
    // v3, redux and ultra: multilingual, with the top-K joint outputs.
    bool isV3Family() const;

    friend constexpr bool operator==(AsrModelVersion, AsrModelVersion) = default;

private:
    Case value_;
};

} // namespace sonqua
