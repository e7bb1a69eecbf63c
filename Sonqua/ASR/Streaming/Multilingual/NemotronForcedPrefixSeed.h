#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <string>

#include "Platform/ML/Model.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualTokenizer.h"
#include "Sonqua/Shared/AppLogger.h"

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

    struct Seeded {
        States states;
        std::int32_t tagId = 0;
    };
    // The language's tag looked up and run, logging the outcome; nothing (logged) when the tokenizer
    // has no 32-bit tag for the language or the network returns no states. Throws as run() does.
    static std::optional<Seeded>
    seedLanguage(const platform::Model& decoder, const NemotronMultilingualTokenizer& tokenizer,
                 const std::string& languageCode, const std::shared_ptr<platform::MultiArray>& h,
                 const std::shared_ptr<platform::MultiArray>& c, const AppLogger& logger);
};

} // namespace sonqua
