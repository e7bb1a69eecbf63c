#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "Platform/ML/FeatureProvider.h"
#include "Platform/ML/MultiArray.h"

namespace sonqua {

// The prediction network's state carried from one decoder step to the next and from one
// audio window to the next. A copy shares the arrays: the network writes its new LSTM values
// straight into them, so every copy sees the update. snapshot() is the independent copy.
struct TdtDecoderState {
    // Same for every model version.
    static constexpr std::size_t decoderHiddenSize = 640;

    // float32 [decoderLayers, 1, 640], in 64-byte-aligned storage.
    std::shared_ptr<platform::MultiArray> hiddenState;
    std::shared_ptr<platform::MultiArray> cellState;
    // The last token emitted (or suppressed) and fed to the network; absent when fresh.
    std::optional<int> lastToken;
    // The network's projection ("decoder" output) for lastToken, kept so the next step need
    // not run it again; null when fresh and in every snapshot.
    std::shared_ptr<platform::MultiArray> predictorOutput;
    // How many frames the previous call's time index went past its valid frames (negative when
    // it stopped early); absent when fresh and after the last window.
    std::optional<std::int64_t> timeJump;

    // A fresh, zero-filled state. Throws the allocator's error.
    explicit TdtDecoderState(std::size_t decoderLayers);
    // The same, but an allocation failure ends the program: callers rely on always getting a state.
    static TdtDecoderState make(std::size_t decoderLayers) noexcept;
    // A deep copy of `source` without its predictorOutput. Throws when an array cannot be made.
    static TdtDecoderState snapshot(const TdtDecoderState& source);

    // Takes "h_out" and "c_out" from one prediction-network run when the outputs hold them.
    void update(const platform::FeatureProvider& outputs);

private:
    TdtDecoderState(std::shared_ptr<platform::MultiArray> hidden, std::shared_ptr<platform::MultiArray> cell);
};

} // namespace sonqua
