/*
 * Turns the "onnx" member of a bundle's description into an OnnxGraphMapping and back. Decoding
 * walks the document member by member and passes the JSON path reached so far as `where`, from
 * which failure messages are built. The helpers report a failure by throwing Invalid, which
 * decode() catches and turns into a ModelError for the source file. Encoding leaves out empty
 * tables and unset options, which decoding reads back as the same empty state.
 */
#include "Platform/ML/OnnxGraphMapping.h"

#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/JSONFields.h"
#include "Platform/ML/ModelError.h"
#include "Platform/ML/MultiArrayLayout.h"
#include "Platform/ML/OnnxElementTypes.h"

namespace platform::onnx {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Carries a failure's text from the helpers up to decode(), which knows the source file. It has no
// standard base class, so a handler for std::exception does not catch it.
struct Invalid {
    std::string reason;
};

// Makes Invalid the failure type of JSONFields. Code after a Fields::fail() relies on control not
// coming back: graphType() and constant() go on to use the value just checked.
struct MappingFieldFailure {
    [[noreturn]] static void raise(const std::string& where, const std::string& problem) {
        throw Invalid{jsonFieldMessage(where, problem)};
    }
};

using Fields = JSONFields<MappingFieldFailure>;

// Applies to each table and to the list of data files: 1024 entries pass, 1025 are refused.
constexpr std::size_t maxEntries = 1024;
// Counted in bytes, so a name with multi-byte characters reaches the limit with fewer than 256 of
// them. The messages spell the number out and must change with it.
constexpr std::size_t maxNameLength = 256;
// Integers above this lose their exact value as doubles.
constexpr double largestExactInteger = 9007199254740992.0;

std::string portName(const json& value, const std::string& where) {
    std::string name = Fields::value<std::string>(value, where);
    if (name.empty() || name.size() > maxNameLength) {
        Fields::fail(where, "a name must have 1 to 256 bytes");
    }
    return name;
}

// An absent "dataType" gives nothing, while a present one must be among the exchanged names:
// "uint8" fails although ElementType has a code for it.
std::optional<ElementType> graphType(const json& object, const std::string& where) {
    auto name = Fields::optional<std::string>(object, "dataType", where);
    if (!name) {
        return std::nullopt;
    }
    auto type = elementTypeFromName(*name);
    if (!type) {
        Fields::fail(jsonMemberPath(where, "dataType"),
                     fmt::format("unknown graph element type \"{}\"", *name));
    }
    return type;
}

// A path inside the bundle: relative, with no part that climbs out of it.
OnnxGraphFile graphFile(const json& object, const std::string& where) {
    Fields::object(object, where);
    OnnxGraphFile file;
    file.path = Fields::required<std::string>(object, "path", where);
    const fs::path path(file.path);
    bool climbs = false;
    // Compares whole path components, so "a..b/model" passes, but "weights/../model" fails even
    // though it would end up inside the bundle.
    for (const auto& part : path) {
        climbs = climbs || part == "..";
    }
    if (file.path.empty() || path.is_absolute() || climbs || file.path.size() > 4096) {
        Fields::fail(jsonMemberPath(where, "path"),
                     fmt::format("\"{}\" is not a path inside the bundle", file.path));
    }
    // Only recorded here; the file is not opened and its size is not compared.
    file.byteCount = Fields::optional<std::uint64_t>(object, "bytes", where);
    return file;
}

// Fetches an optional table with its entry count and names already checked, so callers can loop
// over the result without testing for absence. The reference points into `object` or to the static
// empty object, so it must not outlive `object`.
const json& table(const json& object, const char* key, const std::string& where) {
    static const json empty = json::object();
    const json* found = Fields::optionalMember(object, key, where);
    if (found == nullptr) {
        return empty;
    }
    const std::string at = jsonMemberPath(where, key);
    Fields::object(*found, at);
    if (found->size() > maxEntries) {
        Fields::fail(at, "too many entries");
    }
    for (const auto& [name, value] : found->items()) {
        if (name.empty() || name.size() > maxNameLength) {
            Fields::fail(at, "a name must have 1 to 256 bytes");
        }
    }
    return *found;
}

// Reads one table of ports, keyed by bundle name. An entry may be an empty object: both fields
// then stay unset, and the port keeps its own name and the graph's type.
std::map<std::string, OnnxPortMapping> ports(const json& object, const char* key, const std::string& where) {
    std::map<std::string, OnnxPortMapping> result;
    for (const auto& [bundleName, body] : table(object, key, where).items()) {
        const std::string at = jsonMemberPath(jsonMemberPath(where, key), bundleName);
        Fields::object(body, at);
        OnnxPortMapping port;
        if (const json* name = Fields::optionalMember(body, "name", at)) {
            port.graphName = portName(*name, jsonMemberPath(at, "name"));
        }
        port.graphType = graphType(body, at);
        result.emplace(bundleName, std::move(port));
    }
    return result;
}

// Checks type, rank, element count and then values, each step relying on the ones before. In the
// result, `values` has exactly as many numbers as the product of `shape`.
OnnxConstant constant(const json& body, const std::string& where) {
    Fields::object(body, where);
    OnnxConstant result;
    auto type = graphType(body, where);
    // Ports and states may leave the type out, but a constant may not.
    if (!type) {
        Fields::fail(where, "\"dataType\" is missing");
    }
    result.type = *type;
    const std::string shapeAt = jsonMemberPath(where, "shape");
    result.shape = Fields::required<std::vector<std::size_t>>(body, "shape", where);
    if (result.shape.size() > MultiArrayLayout::maxRank) {
        Fields::fail(shapeAt, "the rank is too large");
    }
    // Starting at 1 makes an empty shape a scalar, which needs exactly one value.
    std::size_t count = 1;
    for (std::size_t size : result.shape) {
        // Bounding each size before multiplying rules out overflow: `count` is at most 4096 here,
        // so the product is at most 4096 * 4096 = 16777216. Shape [64, 64] gives 4096 and passes;
        // [64, 65] gives 4160 and fails.
        if (size == 0 || size > OnnxGraphMapping::maxConstantValues) {
            Fields::fail(shapeAt, "sizes must be 1 to 4096");
        }
        count *= size;
        if (count > OnnxGraphMapping::maxConstantValues) {
            Fields::fail(shapeAt, "a constant holds at most 4096 values");
        }
    }
    const std::string valuesAt = jsonMemberPath(where, "values");
    const json& values = Fields::list(Fields::member(body, "values", where), valuesAt);
    if (values.size() != count) {
        Fields::fail(valuesAt, fmt::format("the shape holds {} values, not {}", count, values.size()));
    }
    const bool integral = result.type == ElementType::int32 || result.type == ElementType::int64;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string at = jsonElementPath(valuesAt, i);
        const double value = Fields::value<double>(values[i], at);
        // Values are held as doubles whatever the type, so integral types need extra tests. A JSON
        // 3.0 is a floating-point number and fails for int32 and int64 alike; 2147483648 fails for
        // int32 but passes for int64.
        if (integral &&
            (!values[i].is_number_integer() || std::fabs(value) > largestExactInteger ||
             (result.type == ElementType::int32 && (value < -2147483648.0 || value > 2147483647.0)))) {
            Fields::fail(at, "expected an integer of the constant's type");
        }
        result.values.push_back(value);
    }
    return result;
}

json fileJSON(const OnnxGraphFile& file) {
    json entry = {{"path", file.path}};
    if (file.byteCount) {
        entry["bytes"] = *file.byteCount;
    }
    return entry;
}

// A port with neither field set still comes out as an empty object, so its key survives a round
// trip.
json portsJSON(const std::map<std::string, OnnxPortMapping>& ports) {
    json result = json::object();
    for (const auto& [name, port] : ports) {
        json entry = json::object();
        if (port.graphName) {
            entry["name"] = *port.graphName;
        }
        if (port.graphType) {
            // Writes the names elementTypeFromName() reads. A type outside the exchanged ones
            // would come out as "type <code>", which decode() refuses.
            entry["dataType"] = elementTypeName(*port.graphType);
        }
        result[name] = entry;
    }
    return result;
}

} // namespace

// An unlisted input and a listed one without a name both fall back to the bundle's own name.
std::string OnnxGraphMapping::graphInputName(const std::string& bundleInput) const {
    auto found = inputs.find(bundleInput);
    return found != inputs.end() && found->second.graphName ? *found->second.graphName : bundleInput;
}

std::string OnnxGraphMapping::graphOutputName(const std::string& bundleOutput) const {
    auto found = outputs.find(bundleOutput);
    return found != outputs.end() && found->second.graphName ? *found->second.graphName : bundleOutput;
}

// `document` is the value of the "onnx" member, not the whole description. The mapping stays local
// until everything has been read, so a failure hands out nothing half-filled.
OnnxGraphMapping OnnxGraphMapping::decode(const json& document, const fs::path& source) {
    const std::string where = "onnx";
    try {
        Fields::object(document, where);
        OnnxGraphMapping mapping;
        mapping.graph = graphFile(Fields::member(document, "graph", where), jsonMemberPath(where, "graph"));
        if (const json* files = Fields::optionalMember(document, "dataFiles", where)) {
            const std::string at = jsonMemberPath(where, "dataFiles");
            Fields::list(*files, at);
            if (files->size() > maxEntries) {
                Fields::fail(at, "too many entries");
            }
            for (std::size_t i = 0; i < files->size(); ++i) {
                mapping.dataFiles.push_back(graphFile((*files)[i], jsonElementPath(at, i)));
            }
        }
        mapping.threads = Fields::optional<int>(document, "threads", where);
        if (mapping.threads && (*mapping.threads < 1 || *mapping.threads > maxThreads)) {
            Fields::fail(jsonMemberPath(where, "threads"), "expected 1 to 64 threads");
        }
        mapping.inputs = ports(document, "inputs", where);
        mapping.outputs = ports(document, "outputs", where);
        for (const auto& [bundleName, body] : table(document, "states", where).items()) {
            const std::string at = jsonMemberPath(jsonMemberPath(where, "states"), bundleName);
            Fields::object(body, at);
            OnnxStateMapping state;
            // Both graph ports of a state must be given; there is no fallback to the bundle's name
            // as there is for inputs and outputs.
            state.graphInput = portName(Fields::member(body, "input", at), jsonMemberPath(at, "input"));
            state.graphOutput = portName(Fields::member(body, "output", at), jsonMemberPath(at, "output"));
            state.graphType = graphType(body, at);
            mapping.states.emplace(bundleName, std::move(state));
        }
        for (const auto& [graphName, body] : table(document, "constants", where).items()) {
            mapping.constants.emplace(
                graphName, constant(body, jsonMemberPath(jsonMemberPath(where, "constants"), graphName)));
        }
        return mapping;
    } catch (const Invalid& invalid) {
        // Only Invalid is translated; other exceptions pass through unchanged.
        throw ModelError::invalidDescription(source, invalid.reason);
    }
}

// Uses the member names decode() reads, so the two must change together. Nothing is validated
// here: a mapping filled in by hand may encode to a document decode() refuses.
json OnnxGraphMapping::encode() const {
    json document = {{"graph", fileJSON(graph)}};
    if (!dataFiles.empty()) {
        json files = json::array();
        for (const auto& file : dataFiles) {
            files.push_back(fileJSON(file));
        }
        document["dataFiles"] = files;
    }
    if (threads) {
        document["threads"] = *threads;
    }
    if (!inputs.empty()) {
        document["inputs"] = portsJSON(inputs);
    }
    if (!outputs.empty()) {
        document["outputs"] = portsJSON(outputs);
    }
    if (!states.empty()) {
        json entries = json::object();
        for (const auto& [name, state] : states) {
            json entry = {{"input", state.graphInput}, {"output", state.graphOutput}};
            if (state.graphType) {
                entry["dataType"] = elementTypeName(*state.graphType);
            }
            entries[name] = entry;
        }
        document["states"] = entries;
    }
    if (!constants.empty()) {
        json entries = json::object();
        for (const auto& [name, value] : constants) {
            json values = json::array();
            for (double number : value.values) {
                // decode() takes only JSON integers for int32 and int64, so a stored 3.0 has to be
                // written as 3. The cast is exact for values that came through decode(), which are
                // whole and within 2^53.
                const bool integral = value.type == ElementType::int32 || value.type == ElementType::int64;
                values.push_back(integral ? json(static_cast<std::int64_t>(number)) : json(number));
            }
            entries[name] = {
                {"dataType", elementTypeName(value.type)}, {"shape", value.shape}, {"values", values}};
        }
        document["constants"] = entries;
    }
    return document;
}

} // namespace platform::onnx
