/*
 * Creates, copies and refreshes the recurrent state that the decoder carries between steps. A
 * fresh state starts from zeroed arrays, and update() then swaps in the arrays of a network run.
 * snapshot() detaches a state from later writes by copying the values into new arrays.
 */
#include "Sonqua/ASR/Decoding/TdtDecoderState.h"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "Sonqua/Shared/ML/ANEMemoryUtils.h"
#include "Sonqua/Shared/ML/MultiArrayExtensions.h"

namespace sonqua {

using platform::MultiArray;
using platform::MultiArrayDataType;

TdtDecoderState::TdtDecoderState(std::shared_ptr<MultiArray> hidden, std::shared_ptr<MultiArray> cell)
    : hiddenState(std::move(hidden)), cellState(std::move(cell)) {}

TdtDecoderState::TdtDecoderState(std::size_t decoderLayers) {
    const std::vector<std::size_t> shape{decoderLayers, 1, decoderHiddenSize};
    hiddenState = ANEMemoryUtils::createAlignedArray(shape, MultiArrayDataType::float32, true);
    cellState = ANEMemoryUtils::createAlignedArray(shape, MultiArrayDataType::float32, true);
    resetData(*hiddenState, 0);
    resetData(*cellState, 0);
}

// Being noexcept, it must not let the constructor's exception out, so it reports the error and
// aborts.
TdtDecoderState TdtDecoderState::make(std::size_t decoderLayers) noexcept {
    try {
        return TdtDecoderState(decoderLayers);
    } catch (const std::exception& error) {
        fmt::print(stderr, "Sonqua/TdtDecoderState: Fatal error: Failed to allocate decoder state: {}\n",
                   error.what());
        std::abort();
    }
}

// predictorOutput stays null in the copy, so decoding from it rebuilds the projection from
// lastToken.
TdtDecoderState TdtDecoderState::snapshot(const TdtDecoderState& source) {
    TdtDecoderState copy(MultiArray::make(source.hiddenState->shape(), MultiArrayDataType::float32),
                         MultiArray::make(source.cellState->shape(), MultiArrayDataType::float32));
    copyData(*copy.hiddenState, *source.hiddenState);
    copyData(*copy.cellState, *source.cellState);
    copy.lastToken = source.lastToken;
    copy.timeJump = source.timeJump;
    return copy;
}

// Swaps pointers rather than values, so other copies of the state keep the old array. An output
// that is absent leaves its array in place.
void TdtDecoderState::update(const platform::FeatureProvider& outputs) {
    if (auto hidden = outputs.multiArray("h_out")) {
        hiddenState = std::move(hidden);
    }
    if (auto cell = outputs.multiArray("c_out")) {
        cellState = std::move(cell);
    }
}

} // namespace sonqua
