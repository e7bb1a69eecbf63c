#include "Sonqua/TTS/Supertonic/Supertonic3VoiceStyle.h"

#include <exception>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/File.h"
#include "Sonqua/TTS/Supertonic/Supertonic3Error.h"

namespace sonqua {

namespace {

struct StyleComponent {
    std::vector<float> values;
    std::vector<std::int64_t> dims;
};

// "data" three levels deep, "dims" integers, "type" a string; the values flattened in order.
StyleComponent decodedComponent(const nlohmann::json& json) {
    StyleComponent component;
    component.dims = json.at("dims").get<std::vector<std::int64_t>>();
    json.at("type").get<std::string>();
    for (const nlohmann::json& plane : json.at("data").get_ref<const nlohmann::json::array_t&>()) {
        for (const nlohmann::json& row : plane.get_ref<const nlohmann::json::array_t&>()) {
            for (const nlohmann::json& value : row.get_ref<const nlohmann::json::array_t&>()) {
                component.values.push_back(value.get<float>());
            }
        }
    }
    return component;
}

void requireDims(const char* component, const std::vector<std::int64_t>& got,
                 const std::vector<std::int64_t>& expected) {
    if (got != expected) {
        throw Supertonic3Error::voiceStyleShapeMismatchError(component, expected, got);
    }
}

} // namespace

Supertonic3VoiceStyle Supertonic3VoiceStyle::load(const std::filesystem::path& file) {
    std::string bytes;
    try {
        bytes = platform::readFile(file);
    } catch (const std::exception& error) {
        throw Supertonic3Error::voiceStyleLoadFailedError(file.string(),
                                                          Supertonic3Error::textualForm(error));
    }
    StyleComponent ttl;
    StyleComponent dp;
    try {
        const nlohmann::json json = nlohmann::json::parse(bytes);
        ttl = decodedComponent(json.at("style_ttl"));
        dp = decodedComponent(json.at("style_dp"));
    } catch (const std::exception& error) {
        throw Supertonic3Error::voiceStyleLoadFailedError(file.string(),
                                                          std::string("decode: ") + error.what());
    }
    requireDims("style_ttl", ttl.dims, {1, 50, 256});
    requireDims("style_dp", dp.dims, {1, 8, 16});
    return {file.stem().string(), std::move(ttl.values), std::move(ttl.dims), std::move(dp.values),
            std::move(dp.dims)};
}

} // namespace sonqua
