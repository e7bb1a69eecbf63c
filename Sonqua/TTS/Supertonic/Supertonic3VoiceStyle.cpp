/*
 * Reads a voice style from a JSON file and returns its two components as flat float arrays with
 * their dims. Loading runs in fixed stages: a size-limited read, a parse and decode, the dims
 * check of both components, then the check that the values fill those dims. The order matters,
 * because the count check multiplies the dims and relies on their having been compared with the
 * fixed shapes.
 */
#include "Sonqua/TTS/Supertonic/Supertonic3VoiceStyle.h"

#include <exception>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/File.h"
#include "Sonqua/TTS/Supertonic/Supertonic3Error.h"

namespace sonqua {

namespace {

struct StyleComponent {
    // Row-major, the last dim varying fastest: with dims {1, 50, 256}, row r starts at index r *
    // 256.
    std::vector<float> values;
    std::vector<std::int64_t> dims;
};

// "data" three levels deep, "dims" integers, "type" a string; the values flattened in order.
StyleComponent decodedComponent(const nlohmann::json& json) {
    StyleComponent component;
    component.dims = json.at("dims").get<std::vector<std::int64_t>>();
    // The result is dropped; the call is there because it throws when "type" is missing or not a
    // string.
    json.at("type").get<std::string>();
    // get_ref throws when the element is not an array, so wrong nesting fails the decode. A plain
    // loop over a JSON number would instead visit that number once.
    for (const nlohmann::json& plane : json.at("data").get_ref<const nlohmann::json::array_t&>()) {
        for (const nlohmann::json& row : plane.get_ref<const nlohmann::json::array_t&>()) {
            for (const nlohmann::json& value : row.get_ref<const nlohmann::json::array_t&>()) {
                component.values.push_back(value.get<float>());
            }
        }
    }
    return component;
}

// Far above a real style (about 13,000 numbers, some 250 KB of JSON); a bigger file is not read.
constexpr std::size_t maxStyleFileBytes = std::size_t{16} << 20;

void requireDims(const char* component, const std::vector<std::int64_t>& got,
                 const std::vector<std::int64_t>& expected) {
    if (got != expected) {
        throw Supertonic3Error::voiceStyleShapeMismatchError(component, expected, got);
    }
}

// The dims are checked first, so their product is small.
void requireValueCount(const std::filesystem::path& file, const char* component,
                       const StyleComponent& style) {
    // {1, 50, 256} gives 12800 and {1, 8, 16} gives 128.
    std::size_t expected = 1;
    for (std::int64_t dim : style.dims) {
        expected *= static_cast<std::size_t>(dim);
    }
    if (style.values.size() != expected) {
        throw Supertonic3Error::voiceStyleLoadFailedError(
            file.string(), std::string(component) + " holds " + std::to_string(style.values.size()) +
                               " values where its dims need " + std::to_string(expected));
    }
}

} // namespace

Supertonic3VoiceStyle Supertonic3VoiceStyle::load(const std::filesystem::path& file) {
    std::string bytes;
    try {
        bytes = platform::readFile(file, maxStyleFileBytes);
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
    // These checks sit outside the try blocks, so a shape mismatch keeps its own error case and is
    // not wrapped as a decode failure.
    requireDims("style_ttl", ttl.dims, {1, 50, 256});
    requireDims("style_dp", dp.dims, {1, 8, 16});
    requireValueCount(file, "style_ttl", ttl);
    requireValueCount(file, "style_dp", dp);
    return {file.stem().string(), std::move(ttl.values), std::move(ttl.dims), std::move(dp.values),
            std::move(dp.dims)};
}

} // namespace sonqua
