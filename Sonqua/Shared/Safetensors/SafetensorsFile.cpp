/*
 * Turns the bytes of a safetensors file into a table of tensor spans and copies tensor values out
 * on request. parse reads the length prefix, then the JSON header, then the entries, and checks
 * each span against the file's length before storing it, so the later reads can slice the bytes
 * directly. Entries hold offsets rather than pointers, which stay right when the bytes move into
 * the finished object. The numeric reads look an entry up by name, check its dtype and byte count
 * and copy the data; table adds the shape on top of floatValues.
 */
#include "Sonqua/Shared/Safetensors/SafetensorsFile.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "Platform/Accelerate/Float16.h"
#include "Platform/Foundation/File.h"

namespace sonqua {

namespace {

// The header keeps its own key order: entries are read, and the first bad one reported, as the file has them.
using json = nlohmann::ordered_json;

constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::size_t headerLengthBytes = 8;

// A JSON number (a boolean counting as 0 or 1) as a signed 64-bit integer, fractions cut off; nothing
// when it is no number or lies outside that range.
std::optional<std::int64_t> integerValue(const json& value) {
    switch (value.type()) {
    case json::value_t::boolean:
        return value.get<bool>() ? 1 : 0;
    case json::value_t::number_integer:
        return value.get<std::int64_t>();
    // The JSON library stores non-negative integers as unsigned, so an ordinary dimension such as
    // 768 arrives here rather than in the signed case.
    case json::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(int64Max)) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    case json::value_t::number_float: {
        // Cutting the fraction comes before the range test: 2.9 becomes 2 and -0.5 becomes 0.
        const double number = std::trunc(value.get<double>());
        // 2^63 itself is out of range; every double below it converts exactly.
        if (!(number >= -0x1p63 && number < 0x1p63)) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    default:
        return std::nullopt;
    }
}

// Strict header integers: JSON integers only, no fractions or booleans.
std::optional<std::int64_t> strictIntegerValue(const json& value) {
    // True for signed and unsigned integers alike. A value written 3.0 is a float and is refused
    // here, though integerValue would take it as 3.
    if (!value.is_number_integer()) {
        return std::nullopt;
    }
    return integerValue(value);
}

// The caller must supply at least 8 bytes; parse checks the file's size first.
std::uint64_t littleEndian64(std::string_view bytes) {
    std::uint64_t value = 0;
    for (std::size_t index = 0; index < 8; ++index) {
        // The inner cast keeps a byte above 127 from being sign-extended over the higher bits.
        // Bytes 0x10, 0x01 and six zeros give 16 + 256 = 272.
        value |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(bytes[index])) << (8 * index);
    }
    return value;
}

json parseHeader(std::string_view header, SafetensorsHeaderRules rules) {
    if (rules == SafetensorsHeaderRules::strict) {
        json parsed = json::parse(header);
        if (!parsed.is_object()) {
            throw SafetensorsError(SafetensorsError::headerNotObject, {}, 0, 0);
        }
        return parsed;
    }
    json parsed;
    try {
        parsed = json::parse(header);
    } catch (const json::parse_error& error) {
        throw SafetensorsError(SafetensorsError::headerNotJson, {}, 0, 0, 0, error.what());
    }
    // In permissive mode a bare value such as 42 counts as headerNotJson, while an array goes on
    // to headerNotObject. Strict mode reports headerNotObject for both.
    if (!parsed.is_object() && !parsed.is_array()) {
        throw SafetensorsError(SafetensorsError::headerNotJson, {}, 0, 0, 0,
                               "the top level is neither an object nor an array");
    }
    if (!parsed.is_object()) {
        throw SafetensorsError(SafetensorsError::headerNotObject, {}, 0, 0);
    }
    return parsed;
}

// Expects value to be a JSON object and dataStart to be at most fileLength; parse ensures both
// before calling.
SafetensorsEntry readEntry(const std::string& key, const json& value, std::int64_t fileLength,
                           std::int64_t dataStart, SafetensorsHeaderRules rules) {
    const bool strict = rules == SafetensorsHeaderRules::strict;
    const auto readInteger = strict ? strictIntegerValue : integerValue;
    const auto dtype = value.find("dtype");
    const auto shape = value.find("shape");
    const auto offsets = value.find("data_offsets");
    // Each end() test stands before the use of its iterator, because a missing field must not be
    // dereferenced.
    if (dtype == value.end() || !dtype->is_string() || shape == value.end() || !shape->is_array() ||
        offsets == value.end() || !offsets->is_array() || offsets->size() != 2) {
        throw SafetensorsError(SafetensorsError::malformedEntry, key, 0, 0);
    }
    SafetensorsEntry entry;
    entry.dtype = dtype->get<std::string>();
    for (const json& dimension : *shape) {
        const std::optional<std::int64_t> size = readInteger(dimension);
        // Permissive mode stores a negative dimension as it is; table is where such a shape is
        // refused.
        if (!size || (strict && *size < 0)) {
            throw SafetensorsError(SafetensorsError::badShape, key, 0, 0);
        }
        entry.shape.push_back(*size);
    }
    const std::optional<std::int64_t> start = readInteger((*offsets)[0]);
    const std::optional<std::int64_t> end = readInteger((*offsets)[1]);
    if (!start || !end || *start < 0) {
        throw SafetensorsError(SafetensorsError::badOffsets, key, 0, 0);
    }
    // Equal offsets pass and describe an empty tensor.
    if (*end < *start) {
        throw SafetensorsError(SafetensorsError::negativeSpan, key, *start, *end);
    }
    // Compared without adding to the end, which may be near the top of the range.
    if (*end > fileLength - dataStart) {
        const std::int64_t absoluteEnd = *end > int64Max - dataStart ? int64Max : dataStart + *end;
        throw SafetensorsError(SafetensorsError::tensorOverflowsFile, key, fileLength, absoluteEnd);
    }
    // Here 0 <= start <= end <= fileLength - dataStart, so neither the sum nor the difference can
    // overflow or turn negative.
    entry.byteOffset = static_cast<std::size_t>(dataStart + *start);
    entry.byteCount = static_cast<std::size_t>(*end - *start);
    return entry;
}

} // namespace

SafetensorsFile::SafetensorsFile(std::string bytes, std::map<std::string, SafetensorsEntry> entries)
    : bytes_(std::move(bytes)), entries_(std::move(entries)) {}

SafetensorsFile SafetensorsFile::parse(std::string bytes, SafetensorsHeaderRules rules) {
    const auto fileLength = static_cast<std::int64_t>(bytes.size());
    if (bytes.size() < headerLengthBytes) {
        throw SafetensorsError(SafetensorsError::tooSmall, {}, static_cast<std::int64_t>(headerLengthBytes),
                               fileLength);
    }
    const std::uint64_t headerLength = littleEndian64(bytes);
    if (headerLength > static_cast<std::uint64_t>(int64Max)) {
        throw SafetensorsError(SafetensorsError::headerLengthTooLarge, {}, int64Max, fileLength,
                               headerLength);
    }
    // The header length is compared with the remaining bytes instead of being added to 8, and the
    // size check above keeps the subtraction from wrapping. A 100-byte file has room for a header
    // of up to 92 bytes.
    if (bytes.size() - headerLengthBytes < headerLength) {
        throw SafetensorsError(SafetensorsError::headerOverflow, {}, fileLength,
                               static_cast<std::int64_t>(headerLength));
    }
    const json header = parseHeader(
        std::string_view(bytes).substr(headerLengthBytes, static_cast<std::size_t>(headerLength)), rules);
    // Offsets in the header count from this point. It is at most fileLength, which readEntry
    // relies on.
    const auto dataStart = static_cast<std::int64_t>(headerLengthBytes + headerLength);
    std::map<std::string, SafetensorsEntry> entries;
    for (const auto& [key, value] : header.items()) {
        if (key == "__metadata__") {
            continue;
        }
        if (!value.is_object()) {
            if (rules == SafetensorsHeaderRules::strict) {
                throw SafetensorsError(SafetensorsError::malformedEntry, key, 0, 0);
            }
            continue;
        }
        entries.emplace(key, readEntry(key, value, fileLength, dataStart, rules));
    }
    // The bytes are moved only now, after the last use of the header view into them.
    return SafetensorsFile(std::move(bytes), std::move(entries));
}

SafetensorsFile SafetensorsFile::open(const std::filesystem::path& path, SafetensorsHeaderRules rules) {
    return parse(platform::readFile(path), rules);
}

// The view points into bytes_, so it must not outlive this object. The entry should come from this
// same file, since its offsets mean nothing in another.
std::string_view SafetensorsFile::data(const SafetensorsEntry& entry) const {
    return std::string_view(bytes_).substr(entry.byteOffset, entry.byteCount);
}

const SafetensorsEntry& SafetensorsFile::entry(const std::string& name) const {
    const auto found = entries_.find(name);
    if (found == entries_.end()) {
        throw SafetensorsError(SafetensorsError::missingTensor, name, 0, 0);
    }
    return found->second;
}

std::vector<float> SafetensorsFile::floatValues(const std::string& name) const {
    const SafetensorsEntry& found = entry(name);
    const std::string_view bytes = data(found);
    // Every dtype other than F32 is measured as 2 bytes wide at this point. An I64 tensor of 8
    // bytes therefore passes the size check and is refused further down as unsupportedDtype, while
    // an odd byte count is reported as misalignedData first.
    const std::size_t elementSize = found.dtype == "F32" ? 4 : 2;
    if (bytes.size() % elementSize != 0) {
        throw SafetensorsError(SafetensorsError::misalignedData, name, static_cast<std::int64_t>(elementSize),
                               static_cast<std::int64_t>(bytes.size()));
    }
    std::vector<float> values(bytes.size() / elementSize);
    if (found.dtype == "F32") {
        // Copied with memcpy because a tensor may start at any byte offset, where reading through
        // a float pointer could be misaligned.
        std::memcpy(values.data(), bytes.data(), bytes.size());
    } else if (found.dtype == "F16") {
        std::vector<std::uint16_t> halves(values.size());
        std::memcpy(halves.data(), bytes.data(), bytes.size());
        platform::convertHalfToFloat(halves.data(), values.data(), values.size());
    } else {
        throw SafetensorsError(SafetensorsError::unsupportedDtype, name, 0, 0, 0, found.dtype);
    }
    return values;
}

std::vector<std::int32_t> SafetensorsFile::int32Values(const std::string& name) const {
    const SafetensorsEntry& found = entry(name);
    // The dtype is checked before the byte count, the reverse of floatValues.
    if (found.dtype != "I32") {
        throw SafetensorsError(SafetensorsError::expectedInt32, name, 0, 0, 0, found.dtype);
    }
    const std::string_view bytes = data(found);
    if (bytes.size() % 4 != 0) {
        throw SafetensorsError(SafetensorsError::misalignedData, name, 4,
                               static_cast<std::int64_t>(bytes.size()));
    }
    std::vector<std::int32_t> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), bytes.size());
    return values;
}

// Folds all dimensions but the last into rows: shape 2, 3, 4 gives 6 rows and 4 columns, shape 5
// gives 1 row and 5 columns, and an empty shape keeps 1 by 1. The shape is checked before any
// values are copied, so shapeOverflow is reported ahead of the errors of floatValues.
SafetensorsTable SafetensorsFile::table(const std::string& name) const {
    const SafetensorsEntry& found = entry(name);
    const auto overflow = [&name] { return SafetensorsError(SafetensorsError::shapeOverflow, name, 0, 0); };
    std::int64_t rows = 1;
    std::int64_t cols = 1;
    for (std::size_t index = 0; index < found.shape.size(); ++index) {
        const std::int64_t dimension = found.shape[index];
        if (dimension < 0) {
            throw overflow();
        }
        if (index + 1 == found.shape.size()) {
            cols = dimension;
        } else if (dimension != 0 && rows > int64Max / dimension) {
            throw overflow();
        } else {
            rows *= dimension;
        }
    }
    // Once this holds, rows * cols fits the signed range in the comparison and in the error below.
    if (cols != 0 && rows > int64Max / cols) {
        throw overflow();
    }
    SafetensorsTable result;
    result.values = floatValues(name);
    // Shape 2, 3 needs exactly 6 values; 24 bytes of F32 or 12 bytes of F16 supply them.
    if (static_cast<std::uint64_t>(rows * cols) != result.values.size()) {
        throw SafetensorsError(SafetensorsError::shapeDataMismatch, name, rows * cols,
                               static_cast<std::int64_t>(result.values.size()));
    }
    result.rows = static_cast<std::size_t>(rows);
    result.cols = static_cast<std::size_t>(cols);
    return result;
}

} // namespace sonqua
