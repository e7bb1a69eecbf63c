#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "Platform/ML/Model.h"
#include "Platform/ML/MultiArray.h"

namespace sonqua {

// Runs a language's tag token once through the bare prediction network, so that decoding starts as if
// the model had just emitted that tag.
struct NemotronForcedPrefixSeed {
    struct States {
        std::shared_ptr<platform::MultiArray> h;
        std::shared_ptr<platform::MultiArray> c;
    };

    // The network's states after the tag, or nothing when it returns no "h_out" or "c_out". Throws
    // what making the inputs or the prediction throws.
    static std::optional<States> run(const platform::Model& decoder, std::int32_t tagId,
                                     const std::shared_ptr<platform::MultiArray>& h,
                                     const std::shared_ptr<platform::MultiArray>& c);
};

} // namespace sonqua
