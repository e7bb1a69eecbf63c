#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Sonqua/Shared/Repo.h"

namespace sonqua {

// What a description type of a per-language Parakeet TDT model set supplies, as static members:
//   struct ItalianModels {
//       static constexpr std::int64_t blankId = 1024;
//       static constexpr Repo repo = Repo::parakeetV3;
//       static constexpr std::string_view languageName = "Italian", loggerCategory = "ItalianModels",
//           preprocessorFile = "Preprocessor.mlmodelc", encoderFile = "Encoder.mlmodelc",
//           decoderFile = "Decoder.mlmodelc", vocabularyFile = "vocab.json";
//       static constexpr std::optional<std::string_view> jointFile = "Joint.mlmodelc", fp32EncoderFile = {};
//       static constexpr bool supportsInt8Encoder = false;
//   };
template <class T>
concept ParakeetLanguageModelConfig = requires {
    { T::blankId } -> std::convertible_to<std::int64_t>;
    { T::repo } -> std::convertible_to<Repo>;
    { T::languageName } -> std::convertible_to<std::string_view>;
    { T::loggerCategory } -> std::convertible_to<std::string_view>;
    { T::preprocessorFile } -> std::convertible_to<std::string_view>;
    { T::encoderFile } -> std::convertible_to<std::string_view>;
    { T::decoderFile } -> std::convertible_to<std::string_view>;
    { T::vocabularyFile } -> std::convertible_to<std::string_view>;
    { T::jointFile } -> std::convertible_to<std::optional<std::string_view>>;
    { T::supportsInt8Encoder } -> std::convertible_to<bool>;
    { T::fp32EncoderFile } -> std::convertible_to<std::optional<std::string_view>>;
};

// A description type's values, for the code that is the same for every set.
struct ParakeetLanguageModelDescription {
    std::int64_t blankId = 0;
    Repo repo = Repo::parakeetV3;
    std::string languageName;
    std::string loggerCategory;
    std::string preprocessorFile;
    std::string encoderFile;
    std::string decoderFile;
    std::string vocabularyFile;
    std::optional<std::string> jointFile;
    bool supportsInt8Encoder = false;
    std::optional<std::string> fp32EncoderFile;

    template <ParakeetLanguageModelConfig Config> static ParakeetLanguageModelDescription of() {
        const auto text = [](std::optional<std::string_view> value) {
            return value ? std::optional<std::string>(*value) : std::nullopt;
        };
        return {Config::blankId,
                Config::repo,
                std::string(Config::languageName),
                std::string(Config::loggerCategory),
                std::string(Config::preprocessorFile),
                std::string(Config::encoderFile),
                std::string(Config::decoderFile),
                std::string(Config::vocabularyFile),
                text(Config::jointFile),
                Config::supportsInt8Encoder,
                text(Config::fp32EncoderFile)};
    }

    struct Encoder {
        std::string file;
        // "default", "int8" or "fp32", for the log.
        std::string label;
    };
    // The encoder a caller's choice of precision gives.
    Encoder chosenEncoder(bool useInt8Encoder) const;
};

} // namespace sonqua
