#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace sonqua {

// The three window geometries of the end-of-utterance streaming model. A window of chunkSamples
// samples goes through the encoder, then the window moves by shiftSamples; the overlap and the
// encoder's caches carry the context. Each of the validOutputLen leading encoder frames of a call
// stands for shiftSamples / validOutputLen samples.
class StreamingChunkSize {
public:
    enum class Case { ms160, ms320, ms1280 };

    // So that StreamingChunkSize::ms320.durationMs() reads as it says.
    static const StreamingChunkSize ms160;
    static const StreamingChunkSize ms320;
    static const StreamingChunkSize ms1280;

    constexpr StreamingChunkSize(Case value) : value_(value) {}

    // ms160, ms320, ms1280.
    static std::span<const StreamingChunkSize> allCases();

    constexpr Case value() const { return value_; }
    // 16 kHz samples of one encoder call: 2560, 10080, 20480.
    std::int64_t chunkSamples() const;
    // How far the window moves: 1280, 5120, 20480.
    std::int64_t shiftSamples() const;
    // The window's length as names and logs show it: 160, 630 (the 320 ms set's window is 10080
    // samples), 1280.
    std::int64_t durationMs() const;
    // Mel frames of one window with the model's front end: 17, 64, 129.
    std::int64_t melFrames() const;
    // Leading encoder frames of a call that are decoded: 2, 4, 16.
    std::int64_t validOutputLen() const;
    // Mel frames of the encoder's pre-encode cache: 16, 9, 16.
    std::int64_t preCacheSize() const;
    // The model set's folder: "160ms", "320ms", "1280ms".
    std::string_view modelSubdirectory() const;

    friend constexpr bool operator==(StreamingChunkSize, StreamingChunkSize) = default;

private:
    Case value_;
};

inline constexpr StreamingChunkSize StreamingChunkSize::ms160{StreamingChunkSize::Case::ms160};
inline constexpr StreamingChunkSize StreamingChunkSize::ms320{StreamingChunkSize::Case::ms320};
inline constexpr StreamingChunkSize StreamingChunkSize::ms1280{StreamingChunkSize::Case::ms1280};

} // namespace sonqua
