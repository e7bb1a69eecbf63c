/*
 * Translates between the JSON description of a model and ModelManifest, and reads and writes the
 * bundle folder around it. Reading runs from readBundle through readDescriptionFile to decode,
 * whose helpers each check one part of the document and carry its path in "where" for the failure
 * text. A failed check is thrown as Invalid and becomes a ModelError in decode, the place where
 * the source is known. Writing runs from writeBundle through encode. A decoded manifest lists its
 * features either directly in its description or per function, never both.
 */
#include "Platform/ML/ModelManifest.h"

#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/File.h"
#include "Platform/Foundation/JSONFields.h"
#include "Platform/ML/ModelError.h"
#include "Platform/ML/MultiArrayLayout.h"

namespace platform {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A description field that fails validation; the decoder turns it into a ModelError.
struct Invalid {
    std::string reason;
};

// The document itself is named "description" in failures.
struct ManifestFieldFailure {
    // Never returns, so the helpers need no return after a failed check; dataType, for example,
    // reaches its dereference only with a known type.
    [[noreturn]] static void raise(const std::string& where, const std::string& problem) {
        throw Invalid{fmt::format("{}: {}", where.empty() ? "description" : where, problem)};
    }
};

using ManifestFields = JSONFields<ManifestFieldFailure>;

std::string name(const json& object, const std::string& where) {
    std::string value = ManifestFields::required<std::string>(object, "name", where);
    // The length counts bytes, not characters: 200 characters of two UTF-8 bytes each make 400
    // bytes and are refused.
    if (value.empty() || value.size() > ModelManifest::maxNameLength) {
        ManifestFields::fail(jsonMemberPath(where, "name"), "a name must have 1 to 256 bytes");
    }
    return value;
}

MultiArrayDataType dataType(const json& object, const std::string& where) {
    std::string value = ManifestFields::required<std::string>(object, "dataType", where);
    auto type = MultiArrayDataType::fromName(value);
    if (!type) {
        ManifestFields::fail(jsonMemberPath(where, "dataType"),
                             fmt::format("unknown element type \"{}\"", value));
    }
    return *type;
}

// Sizes of one shape; `allowUnfixed` lets a 0 mark a size that is not fixed.
std::vector<std::size_t> shape(const json& value, const std::string& where, bool allowUnfixed) {
    if (!value.is_array()) {
        ManifestFields::fail(where, "expected a list of sizes");
    }
    // The rank is bounded before any size is read, so an overlong list is refused without being
    // walked. An empty list passes and gives rank 0.
    if (value.size() > MultiArrayLayout::maxRank) {
        ManifestFields::fail(where,
                             fmt::format("rank {} is above {}", value.size(), MultiArrayLayout::maxRank));
    }
    std::vector<std::size_t> sizes;
    for (const auto& size : value) {
        // The parser stores only whole literals without a sign as unsigned, so -1 and 4.0 both
        // fail here. JSON built in code must use unsigned values too, as encodeShape does; a plain
        // int 4 would be refused.
        if (!size.is_number_unsigned()) {
            ManifestFields::fail(where, "sizes must be whole numbers of at least 0");
        }
        const auto dimension = size.get<std::uint64_t>();
        // Each size is bounded by itself before the cast to size_t, so the cast cannot cut off
        // high bits.
        if (dimension > MultiArrayLayout::maxElementCount) {
            ManifestFields::fail(where, fmt::format("size {} is too large", dimension));
        }
        if (dimension == 0 && !allowUnfixed) {
            ManifestFields::fail(where, "sizes must be at least 1");
        }
        sizes.push_back(static_cast<std::size_t>(dimension));
    }
    // Unfixed sizes count as 1 for the bound on elements.
    std::vector<std::size_t> fixed = sizes;
    // Left at 0, one unfixed size would make the whole product 0 and hide the others: [0, 3000,
    // 3000] is checked as 1 × 3000 × 3000 = 9000000 elements.
    for (auto& dimension : fixed) {
        dimension = std::max<std::size_t>(dimension, 1);
    }
    try {
        // Called only for the error it throws when the product is too large; the count itself is
        // dropped. The failure text prints the sizes as given, zeros included.
        MultiArrayLayout::elementCount(fixed);
    } catch (const Error&) {
        ManifestFields::fail(where, fmt::format("{} elements are too many", MultiArrayLayout::text(sizes)));
    }
    return sizes;
}

// Reads the shapes a feature accepts besides its default one. A rank of 0 means that the default
// shape sets no rank, so the rank comparisons are skipped and enumerated shapes may then differ in
// rank among themselves.
MultiArrayShapeConstraint shapeConstraint(const json& value, std::size_t rank, const std::string& where) {
    ManifestFields::object(value, where);
    MultiArrayShapeConstraint constraint;
    const std::string type = ManifestFields::required<std::string>(value, "type", where);
    if (type == "enumerated") {
        constraint.type = MultiArrayShapeConstraint::Type::enumerated;
        const json& shapes = ManifestFields::member(value, "shapes", where);
        const std::string list = jsonMemberPath(where, "shapes");
        if (!shapes.is_array() || shapes.empty() || shapes.size() > ModelManifest::maxEnumeratedShapes) {
            ManifestFields::fail(list, "expected 1 to 256 shapes");
        }
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            const std::string at = jsonElementPath(list, i);
            // A size of 0 is refused here, unlike in the default shape: an enumerated shape must
            // be fully fixed.
            auto allowed = shape(shapes[i], at, false);
            if (rank != 0 && allowed.size() != rank) {
                ManifestFields::fail(at, "rank differs from the default shape");
            }
            constraint.enumeratedShapes.push_back(std::move(allowed));
        }
    } else if (type == "range") {
        constraint.type = MultiArrayShapeConstraint::Type::range;
        const json& ranges = ManifestFields::member(value, "ranges", where);
        const std::string list = jsonMemberPath(where, "ranges");
        if (!ranges.is_array() || ranges.empty() || ranges.size() > MultiArrayLayout::maxRank) {
            ManifestFields::fail(list, "expected one range per dimension");
        }
        if (rank != 0 && ranges.size() != rank) {
            ManifestFields::fail(list, "rank differs from the default shape");
        }
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            const std::string at = jsonElementPath(list, i);
            const json& range = ranges[i];
            // The order of these tests matters: the elements may be indexed only once the value is
            // known to be a list of two. A null upper bound is allowed and means that there is
            // none.
            if (!range.is_array() || range.size() != 2 || !range[0].is_number_unsigned() ||
                !(range[1].is_null() || range[1].is_number_unsigned())) {
                ManifestFields::fail(at, "expected [lower, upper or null]");
            }
            SizeRange size;
            // A lower bound above the limit is held to limit + 1, which fits size_t and still
            // fails the check further down. With a limit of 100, a bound of 5000 becomes 101 and
            // is refused.
            size.lowerBound = static_cast<std::size_t>(std::min<std::uint64_t>(
                range[0].get<std::uint64_t>(), MultiArrayLayout::maxElementCount + 1));
            if (!range[1].is_null()) {
                // Compared before it is clamped, so the test sees the upper bound as written. One
                // above the limit is then lowered to the limit instead of being refused: with a
                // limit of 100, [1, 5000] becomes 1 to 100.
                const auto upper = range[1].get<std::uint64_t>();
                if (upper < size.lowerBound) {
                    ManifestFields::fail(at, "the upper bound is below the lower bound");
                }
                size.upperBound = static_cast<std::size_t>(
                    std::min<std::uint64_t>(upper, MultiArrayLayout::maxElementCount));
            }
            if (size.lowerBound > MultiArrayLayout::maxElementCount) {
                ManifestFields::fail(at, "the lower bound is too large");
            }
            constraint.sizeRangeForDimension.push_back(size);
        }
    } else {
        ManifestFields::fail(jsonMemberPath(where, "type"),
                             fmt::format("unknown shape constraint \"{}\"", type));
    }
    return constraint;
}

FeatureDescription feature(const json& value, const std::string& where) {
    ManifestFields::object(value, where);
    FeatureDescription description;
    description.name = name(value, where);
    MultiArrayConstraint constraint;
    constraint.dataType = dataType(value, where);
    // The default shape may hold zeros for sizes that are not fixed. It is read before the
    // constraint because its rank is what the constraint's shapes or ranges are compared with.
    constraint.shape =
        shape(ManifestFields::member(value, "shape", where), jsonMemberPath(where, "shape"), true);
    if (const json* found = ManifestFields::optionalMember(value, "shapeConstraint", where)) {
        constraint.shapeConstraint =
            shapeConstraint(*found, constraint.shape.size(), jsonMemberPath(where, "shapeConstraint"));
    }
    description.type = FeatureType::multiArray;
    description.multiArrayConstraint = std::move(constraint);
    return description;
}

FeatureDescription state(const json& value, const std::string& where) {
    ManifestFields::object(value, where);
    FeatureDescription description;
    description.name = name(value, where);
    StateConstraint constraint;
    constraint.dataType = dataType(value, where);
    const std::string shapeWhere = jsonMemberPath(where, "shape");
    // Zeros are refused because a state is a buffer of fixed size, and interface() multiplies
    // these sizes to get its bytes.
    constraint.bufferShape = shape(ManifestFields::member(value, "shape", where), shapeWhere, false);
    if (constraint.bufferShape.empty()) {
        ManifestFields::fail(shapeWhere, "a state needs at least one dimension");
    }
    description.type = FeatureType::state;
    description.stateConstraint = std::move(constraint);
    return description;
}

// Reads one list of features or states into a map by name. A missing list gives an empty map. The
// document's order is not kept: the map sorts by name, and encodeFeatures writes in that order.
std::map<std::string, FeatureDescription> features(const json& object, const char* key,
                                                   const std::string& where, bool states) {
    std::map<std::string, FeatureDescription> result;
    const json* found = ManifestFields::optionalMember(object, key, where);
    if (found == nullptr) {
        return result;
    }
    const std::string list = jsonMemberPath(where, key);
    if (!found->is_array() || found->size() > ModelManifest::maxFeatures) {
        ManifestFields::fail(list, "expected a list of at most 1024 entries");
    }
    for (std::size_t i = 0; i < found->size(); ++i) {
        const std::string at = jsonElementPath(list, i);
        FeatureDescription description = states ? state((*found)[i], at) : feature((*found)[i], at);
        // Copied because the description is moved into the map next, while the name still serves
        // as the key and in the failure text.
        std::string featureName = description.name;
        if (!result.emplace(featureName, std::move(description)).second) {
            ManifestFields::fail(at, fmt::format("\"{}\" is listed twice", featureName));
        }
    }
    return result;
}

ModelDescription interface(const json& object, const std::string& where) {
    ManifestFields::object(object, where);
    ModelDescription description;
    description.inputDescriptionsByName = features(object, "inputs", where, false);
    description.outputDescriptionsByName = features(object, "outputs", where, false);
    description.stateDescriptionsByName = features(object, "states", where, true);
    std::size_t stateBytes = 0;
    // The total is tested after each addition, so it is within the limit whenever the next buffer
    // is added. A state of shape [4, 256] with 2-byte elements adds 4 × 256 × 2 = 2048 bytes.
    for (const auto& [stateName, state] : description.stateDescriptionsByName) {
        // Dereferenced without a test because state() fills in this constraint for each entry it
        // returns.
        const auto& constraint = *state.stateConstraint;
        stateBytes +=
            MultiArrayLayout::elementCount(constraint.bufferShape) * constraint.dataType.elementSize();
        if (stateBytes > ModelManifest::maxStateBytes) {
            ManifestFields::fail(jsonMemberPath(where, "states"), "the state buffers together are too large");
        }
    }
    return description;
}

// Reads the optional metadata from the top of the document, where it stands once for the whole
// bundle, with or without functions. Missing entries stay unset, so encode can leave them out
// again.
ModelMetadata metadata(const json& object) {
    ModelMetadata result;
    const json* found = ManifestFields::optionalMember(object, "metadata");
    if (found == nullptr) {
        return result;
    }
    const std::string where = "metadata";
    ManifestFields::object(*found, where);
    result.author = ManifestFields::optional<std::string>(*found, "author", where);
    result.shortDescription = ManifestFields::optional<std::string>(*found, "shortDescription", where);
    result.version = ManifestFields::optional<std::string>(*found, "version", where);
    result.license = ManifestFields::optional<std::string>(*found, "license", where);
    if (const json* creator = ManifestFields::optionalMember(*found, "creatorDefined", where)) {
        const std::string creatorWhere = jsonMemberPath(where, "creatorDefined");
        for (const auto& [key, value] : ManifestFields::object(*creator, creatorWhere).items()) {
            // Values are read as strings, so a number has to be quoted in the document: "4" rather
            // than 4.
            result.creatorDefined.emplace(
                key, ManifestFields::value<std::string>(value, jsonMemberPath(creatorWhere, key)));
        }
    }
    return result;
}

json encodeShape(const std::vector<std::size_t>& sizes) {
    json list = json::array();
    for (std::size_t size : sizes) {
        list.push_back(size);
    }
    return list;
}

// The counterpart of features(). Which constraint is set decides how an entry is written, so one
// function serves inputs, outputs and states alike.
json encodeFeatures(const std::map<std::string, FeatureDescription>& descriptions) {
    json list = json::array();
    for (const auto& [featureName, description] : descriptions) {
        json entry = {{"name", featureName}};
        if (description.stateConstraint) {
            entry["dataType"] = description.stateConstraint->dataType.name();
            entry["shape"] = encodeShape(description.stateConstraint->bufferShape);
        } else if (description.multiArrayConstraint) {
            const auto& constraint = *description.multiArrayConstraint;
            entry["dataType"] = constraint.dataType.name();
            entry["shape"] = encodeShape(constraint.shape);
            // With any other constraint type no "shapeConstraint" is written, and reading an entry
            // without one leaves the type at its default.
            const auto& flexible = constraint.shapeConstraint;
            if (flexible.type == MultiArrayShapeConstraint::Type::enumerated) {
                json shapes = json::array();
                for (const auto& allowed : flexible.enumeratedShapes) {
                    shapes.push_back(encodeShape(allowed));
                }
                entry["shapeConstraint"] = {{"type", "enumerated"}, {"shapes", shapes}};
            } else if (flexible.type == MultiArrayShapeConstraint::Type::range) {
                json ranges = json::array();
                for (const auto& range : flexible.sizeRangeForDimension) {
                    // An open upper bound is written as null, the form shapeConstraint() reads
                    // back: a range from 1 without an upper bound becomes [1, null]. Both branches
                    // are wrapped in json because the conditional needs one common type.
                    ranges.push_back(json::array(
                        {range.lowerBound, range.upperBound ? json(*range.upperBound) : json(nullptr)}));
                }
                entry["shapeConstraint"] = {{"type", "range"}, {"ranges", ranges}};
            }
        }
        list.push_back(std::move(entry));
    }
    return list;
}

json encodeInterface(const ModelDescription& description) {
    // A braced list of pairs that start with a string becomes a JSON object. Empty feature lists
    // are written as empty arrays, not left out.
    return {{"inputs", encodeFeatures(description.inputDescriptionsByName)},
            {"outputs", encodeFeatures(description.outputDescriptionsByName)},
            {"states", encodeFeatures(description.stateDescriptionsByName)}};
}

} // namespace

// Makes a manifest without functions. Nothing is validated here; the limits on names, shapes and
// states apply when the written description is decoded.
ModelManifest ModelManifest::forOnnxGraph(ModelDescription description, onnx::OnnxGraphMapping mapping,
                                          std::string_view backend) {
    ModelManifest manifest;
    manifest.backend = std::string(backend);
    manifest.description = std::move(description);
    manifest.onnx = std::move(mapping);
    return manifest;
}

ModelDescription ModelManifest::descriptionFor(const std::optional<std::string>& functionName,
                                               const fs::path& bundle) const {
    if (functions.empty()) {
        // A bundle without functions refuses any requested name instead of ignoring it, so a
        // caller does not get a different interface from the one it asked for.
        if (functionName) {
            throw ModelError::functionNotFound(bundle, *functionName);
        }
        return description;
    }
    const std::string chosen = resolvedFunctionName(functionName).value_or("");
    auto found = functions.find(chosen);
    if (found == functions.end()) {
        throw ModelError::functionNotFound(bundle, chosen);
    }
    ModelDescription result = found->second;
    // Function entries are decoded without metadata, so the bundle's own is copied into the
    // result.
    result.metadata = description.metadata;
    return result;
}

// Picks the requested name, or else the default, without checking that it exists; descriptionFor
// makes that check. In a bundle without functions the request comes back unchanged.
std::optional<std::string>
ModelManifest::resolvedFunctionName(const std::optional<std::string>& functionName) const {
    if (functions.empty()) {
        return functionName;
    }
    return functionName ? functionName : defaultFunctionName;
}

ModelManifest ModelManifest::decode(const json& document, const fs::path& source) {
    try {
        ManifestFields::object(document, "");
        // Checked before the other fields, so a document in another format is refused for its
        // version and not for some field that differs. 1.0 is refused as well, because the parser
        // stores it as a floating-point number.
        const json& version = ManifestFields::member(document, "formatVersion");
        if (!version.is_number_integer() || version.get<std::int64_t>() != formatVersion) {
            ManifestFields::fail("formatVersion",
                                 fmt::format("only version {} is understood", formatVersion));
        }

        ModelManifest manifest;
        manifest.backend = ManifestFields::optional<std::string>(document, "backend");
        // Leaving the name out is allowed, and such a bundle still decodes; a name that is present
        // but empty is an error.
        if (manifest.backend && manifest.backend->empty()) {
            ManifestFields::fail("backend", "a back end name cannot be empty");
        }
        manifest.description.metadata = metadata(document);
        if (const json* graph = ManifestFields::optionalMember(document, "onnx")) {
            // The mapping gets the source to report its own failures; an exception other than
            // Invalid passes through the catch below unchanged.
            manifest.onnx = onnx::OnnxGraphMapping::decode(*graph, source);
        }

        const json* functionTable = ManifestFields::optionalMember(document, "functions");
        if (functionTable == nullptr) {
            ModelDescription plain = interface(document, "");
            // interface() returns a description with blank metadata, so the metadata read earlier
            // is carried over first; the assignment after it would otherwise erase it.
            plain.metadata = manifest.description.metadata;
            manifest.description = std::move(plain);
            return manifest;
        }
        for (const char* key : {"inputs", "outputs", "states"}) {
            // Misplaced lists are refused, not ignored. contains() looks only for the key, so even
            // "inputs": null fails beside "functions".
            if (document.contains(key)) {
                ManifestFields::fail(key, "a multifunction bundle lists its features per function");
            }
        }
        if (!functionTable->is_object() || functionTable->empty() || functionTable->size() > maxFeatures) {
            ManifestFields::fail("functions", "expected 1 to 1024 functions");
        }
        for (const auto& [function, body] : functionTable->items()) {
            if (function.empty() || function.size() > maxNameLength) {
                ManifestFields::fail("functions", "a name must have 1 to 256 bytes");
            }
            // A parsed JSON object holds each key once, so no duplicate test is needed here,
            // unlike for the lists in features().
            manifest.functions.emplace(function, interface(body, jsonMemberPath("functions", function)));
        }
        // Required even when there is a single function, since a load that names no function
        // depends on it.
        manifest.defaultFunctionName = ManifestFields::required<std::string>(document, "defaultFunction");
        if (!manifest.functions.contains(*manifest.defaultFunctionName)) {
            ManifestFields::fail("defaultFunction",
                                 fmt::format("no function named \"{}\"", *manifest.defaultFunctionName));
        }
        return manifest;
    } catch (const Invalid& invalid) {
        throw ModelError::invalidDescription(source, invalid.reason);
    }
}

// Writes the form decode() reads, leaving out optional parts that are not set.
json ModelManifest::encode() const {
    json document = {{"formatVersion", formatVersion}};
    if (backend) {
        document["backend"] = *backend;
    }
    const ModelMetadata& info = description.metadata;
    json meta = json::object();
    if (info.author) {
        meta["author"] = *info.author;
    }
    if (info.shortDescription) {
        meta["shortDescription"] = *info.shortDescription;
    }
    if (info.version) {
        meta["version"] = *info.version;
    }
    if (info.license) {
        meta["license"] = *info.license;
    }
    if (!info.creatorDefined.empty()) {
        meta["creatorDefined"] = info.creatorDefined;
    }
    if (!meta.empty()) {
        document["metadata"] = meta;
    }
    if (onnx) {
        document["onnx"] = onnx->encode();
    }
    // Without functions the feature lists are merged into the top level. With them only the
    // metadata of the top description is written, because decode refuses feature lists beside
    // "functions".
    if (functions.empty()) {
        document.update(encodeInterface(description));
        return document;
    }
    json table = json::object();
    for (const auto& [function, interfaceDescription] : functions) {
        table[function] = encodeInterface(interfaceDescription);
    }
    document["functions"] = table;
    if (defaultFunctionName) {
        document["defaultFunction"] = *defaultFunctionName;
    }
    return document;
}

// The file is what gets read, while the source is what errors name: the bundle folder or the
// source model the user knows.
ModelManifest ModelManifest::readDescriptionFile(const fs::path& file, const fs::path& source) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) {
        throw ModelError::invalidDescription(source, fmt::format("{} is missing", file.filename().string()));
    }
    std::string contents;
    try {
        contents = readFile(file, maxDescriptionBytes);
    } catch (const FileError&) {
        throw ModelError::invalidDescription(source,
                                             fmt::format("{} is unreadable or larger than {} bytes",
                                                         file.filename().string(), maxDescriptionBytes));
    }
    // The last argument turns off the parser's exceptions, so malformed text comes back as a
    // discarded value and is reported as a ModelError like the other failures.
    json document = json::parse(contents, nullptr, false);
    if (document.is_discarded()) {
        throw ModelError::invalidDescription(source, fmt::format("{} is not JSON", file.filename().string()));
    }
    return decode(document, source);
}

ModelManifest ModelManifest::readBundle(const fs::path& bundle) {
    std::error_code error;
    // These overloads return false on a file system error instead of throwing, so a folder that
    // cannot be examined is reported as not found.
    if (!fs::is_directory(bundle, error)) {
        throw ModelError::bundleNotFound(bundle);
    }
    if (!fs::is_regular_file(bundle / markerFileName, error)) {
        throw ModelError::invalidBundle(bundle, fmt::format("{} is missing", markerFileName));
    }
    return readDescriptionFile(bundle / descriptionFileName, bundle);
}

void ModelManifest::writeBundle(const fs::path& bundle) const {
    std::error_code error;
    fs::create_directories(bundle, error);
    if (error) {
        throw FileError(fmt::format("Could not create {}: {}", bundle.string(), error.message()));
    }
    // The marker is written last: if writing stops early in a folder that had no marker,
    // readBundle refuses the folder instead of reading half a bundle.
    writeDescriptionFile(bundle / descriptionFileName);
    writeFileAtomically(bundle / markerFileName, "");
}

void ModelManifest::writeDescriptionFile(const fs::path& file) const {
    // The JSON library keeps object keys sorted by default, so equal manifests give the same text.
    writeFileAtomically(file, encode().dump(2) + "\n");
}

} // namespace platform
