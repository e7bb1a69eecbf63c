/*
 * Rewrites a serialized model by descending through its nested messages: model, graph, then each
 * initializer. Each level copies the fields it does not change and reports an Outcome, from which
 * the level above chooses between the original bytes and the rewritten message. The views passed
 * down all point into the one file buffer, which is how a weight's position in the file is found.
 * A single leftAlone at any depth abandons the whole rewrite.
 */
#include "Platform/ML/Onnx/OnnxWeightsInPlace.h"

#include <cstdint>
#include <string>

#include "Platform/Foundation/ProtobufFieldReader.h"

namespace platform::onnx {

namespace {

// The protocol-buffer fields this rewrite reads: ModelProto.graph, GraphProto.initializer,
// TensorProto.raw_data / external_data / data_location, StringStringEntryProto.key / value.
constexpr std::uint32_t modelGraph = 7;
constexpr std::uint32_t graphInitializer = 5;
constexpr std::uint32_t tensorRawData = 9;
constexpr std::uint32_t tensorExternalData = 13;
constexpr std::uint32_t tensorDataLocation = 14;
constexpr std::uint32_t entryKey = 1;
constexpr std::uint32_t entryValue = 2;
// The data_location value that marks a tensor's data as stored outside the message.
constexpr std::uint64_t externalLocation = 1;

using WireType = ProtobufWireType;

// The next field of a message, or false when its bytes are not a well-formed field.
bool nextField(ProtobufFieldReader& reader, ProtobufField& field) {
    return reader.next(field) == ProtobufFieldReader::Result::field;
}

// Writes seven bits per byte, lowest first, with the top bit set on all but the last byte: 300
// becomes 0xAC 0x02. Zero still takes one byte.
void putVarint(std::string& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7f) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

// The field number sits above the three bits of the wire type: field 13, length-delimited (wire
// type 2), gives 13 * 8 + 2 = 106.
void putKey(std::string& out, std::uint32_t number, WireType type) {
    putVarint(out, (static_cast<std::uint64_t>(number) << 3) | static_cast<std::uint32_t>(type));
}

void putBytes(std::string& out, std::uint32_t number, std::string_view bytes) {
    putKey(out, number, WireType::lengthDelimited);
    putVarint(out, bytes.size());
    out.append(bytes);
}

// The entry is built apart because its length has to be written before its bytes. Key "offset"
// with value "4096" makes an entry of 14 bytes, 16 with the outer key and length.
void putEntry(std::string& out, std::string_view key, std::string_view value) {
    std::string entry;
    putBytes(entry, entryKey, key);
    putBytes(entry, entryValue, value);
    putBytes(out, tensorExternalData, entry);
}

// What rewriting one message came to: nothing to move, moved, or a file left as it stands (bytes that are
// not a message, or weights that already live in another file, which the runtime resolves itself).
enum class Outcome { unchanged, rewritten, leftAlone };

// A tensor whose raw data is large enough becomes a reference to that data's place in the file.
Outcome rewriteTensor(std::string_view tensor, std::string_view file, std::string_view fileName,
                      std::size_t minimumBytes, std::string& out) {
    ProtobufFieldReader reader(tensor);
    std::string kept;
    std::string_view data;
    ProtobufField field;
    while (!reader.done()) {
        if (!nextField(reader, field)) {
            return Outcome::leftAlone;
        }
        if (field.number == tensorRawData && field.type == WireType::lengthDelimited) {
            // Only a view is held, and the field stays out of `kept`, so a rewritten tensor has
            // its name, shape and type but not its weights.
            data = field.payload;
        } else if (field.number == tensorDataLocation || field.number == tensorExternalData) {
            return Outcome::leftAlone;
        } else {
            kept.append(field.whole);
        }
    }
    // Returns without touching `out`; the caller then copies the tensor's original bytes, raw data
    // included. A tensor with no raw data counts as size 0.
    if (data.size() < minimumBytes) {
        return Outcome::unchanged;
    }
    // Valid only because `tensor` is a view into `file`. The offset counts from the start of the
    // original file, where the weights stay, not from the start of the shorter rewritten graph.
    const auto offset = static_cast<std::size_t>(data.data() - file.data());
    putEntry(kept, "location", fileName);
    // External-data entries are string pairs, so the numbers are written as decimal text: weights
    // of 262144 bytes starting at byte 4096 give "4096" and "262144".
    putEntry(kept, "offset", std::to_string(offset));
    putEntry(kept, "length", std::to_string(data.size()));
    putKey(kept, tensorDataLocation, WireType::varint);
    putVarint(kept, externalLocation);
    out = std::move(kept);
    return Outcome::rewritten;
}

Outcome rewriteGraph(std::string_view graph, std::string_view file, std::string_view fileName,
                     std::size_t minimumBytes, std::string& out) {
    ProtobufFieldReader reader(graph);
    bool moved = false;
    ProtobufField field;
    while (!reader.done()) {
        if (!nextField(reader, field)) {
            return Outcome::leftAlone;
        }
        std::string tensor;
        const Outcome outcome = field.number == graphInitializer && field.type == WireType::lengthDelimited
                                    ? rewriteTensor(field.payload, file, fileName, minimumBytes, tensor)
                                    : Outcome::unchanged;
        // What has been gathered in `out` so far is dropped by the caller.
        if (outcome == Outcome::leftAlone) {
            return outcome;
        }
        if (outcome == Outcome::rewritten) {
            // The tensor needs a fresh key and length, since it is now shorter than the original
            // field. It is appended at the same place in the sequence, so the initializers keep
            // their order.
            putBytes(out, graphInitializer, tensor);
            moved = true;
        } else {
            out.append(field.whole);
        }
    }
    return moved ? Outcome::rewritten : Outcome::unchanged;
}

} // namespace

std::optional<std::string> graphWithWeightsInPlace(std::string_view file, std::string_view fileName,
                                                   std::size_t minimumBytes) {
    ProtobufFieldReader reader(file);
    std::string out;
    bool moved = false;
    ProtobufField field;
    while (!reader.done()) {
        if (!nextField(reader, field)) {
            return std::nullopt;
        }
        std::string graph;
        const Outcome outcome = field.number == modelGraph && field.type == WireType::lengthDelimited
                                    ? rewriteGraph(field.payload, file, fileName, minimumBytes, graph)
                                    : Outcome::unchanged;
        if (outcome == Outcome::leftAlone) {
            return std::nullopt;
        }
        if (outcome == Outcome::rewritten) {
            putBytes(out, modelGraph, graph);
            moved = true;
        } else {
            out.append(field.whole);
        }
    }
    // With nothing moved, `out` would only repeat the file, so the caller is told to load the file
    // itself.
    if (!moved) {
        return std::nullopt;
    }
    return out;
}

} // namespace platform::onnx
