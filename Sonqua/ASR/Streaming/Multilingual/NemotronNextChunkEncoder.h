#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/ML/Model.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/ASR/Streaming/NemotronMelExtractor.h"

namespace sonqua {

// The next chunk's encoding, run on a worker thread beside the current chunk's decoding. It works on
// its own copy of the samples and on shared objects nobody writes while it runs, so it touches no
// field of the recognizer.
class NemotronNextChunkEncoder {
public:
    struct Inputs {
        std::vector<float> samples;
        std::shared_ptr<platform::Model> encoder;
        // The caches and mel context after the current chunk.
        std::shared_ptr<platform::MultiArray> cacheChannel;
        std::shared_ptr<platform::MultiArray> cacheTime;
        std::shared_ptr<platform::MultiArray> cacheLen;
        std::shared_ptr<NemotronMelExtractor> melExtractor;
        std::shared_ptr<platform::MultiArray> melCache;
        std::int32_t promptId = 0;
        std::int64_t totalMelFrames = 0;
        std::int64_t melFeatures = 0;
        std::int64_t preEncodeCache = 0;
    };
    // A chunk's encoder output and the caches and mel context after it.
    struct Encoding {
        std::shared_ptr<platform::MultiArray> encoded;
        std::shared_ptr<platform::MultiArray> encoderProj;
        std::shared_ptr<platform::MultiArray> cacheChannel;
        std::shared_ptr<platform::MultiArray> cacheTime;
        std::shared_ptr<platform::MultiArray> cacheLen;
        std::shared_ptr<platform::MultiArray> melCache;
    };

    // Runs the mel front end and the encoder (default options). None when the encoder leaves out its
    // output or a cache; throws what they throw.
    static std::optional<Encoding> encode(const Inputs& inputs);
};

} // namespace sonqua
