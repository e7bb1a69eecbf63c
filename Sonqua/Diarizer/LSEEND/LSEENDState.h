#pragma once

#include <memory>

#include "Platform/ML/MultiArray.h"
#include "Sonqua/Diarizer/LSEEND/LSEENDMetadata.h"

namespace sonqua {

// The LS-EEND model's recurrent memory: six float arrays with Neural-Engine-aligned strides that the
// model reads as inputs and writes back, through output backings, into the same arrays. Copying the
// record shares the arrays; copy() makes new ones.
struct LSEENDState {
    // "enc_kv": [encNLayers, 1, nHeads, headDim, headDim].
    std::shared_ptr<platform::MultiArray> encRetKv;
    // "enc_scale": [encNLayers, 1].
    std::shared_ptr<platform::MultiArray> encRetScale;
    // "enc_conv_cache": [encNLayers, 1, convKernelSize, nUnits].
    std::shared_ptr<platform::MultiArray> encConvCache;
    // "cnn_window": [1, nUnits, 2 × convDelay].
    std::shared_ptr<platform::MultiArray> cnnWindow;
    // "dec_kv": [decNLayers, maxNspks, nHeads, headDim, headDim].
    std::shared_ptr<platform::MultiArray> decRetKv;
    // "dec_scale": [decNLayers, 1].
    std::shared_ptr<platform::MultiArray> decRetScale;

    // Zeroed arrays for the metadata's sizes. Throws when an array cannot be made.
    static LSEENDState make(const LSEENDMetadata& metadata);

    // A deep copy in new aligned arrays.
    LSEENDState copy() const;
    // This state's values into another state's arrays of the same shapes.
    void copy(LSEENDState& destination) const;
    // Zero-fills all six arrays in place.
    void reset();
};

} // namespace sonqua
