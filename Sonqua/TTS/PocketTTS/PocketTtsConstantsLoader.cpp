/*
 * Turns the files of a pack's constants_bin folder into typed data, through two paths that share
 * the same capped read and the same byte-to-float copy. load reads the raw float files and the
 * tokenizer into a bundle. loadVoice reduces a name to a file name and passes the path to
 * loadVoiceFile, which parses the safetensors file, matches each layer's cache with its offset and
 * checks both before copying them out. Failed checks become a LoadError that names the file and,
 * for sizes, the two numbers compared. Apart from the logger no state is kept between calls.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsConstantsLoader.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "Platform/Foundation/Ascii.h"
#include "Platform/Foundation/File.h"
#include "Platform/Text/CharacterProperties.h"
#include "Platform/Text/Graphemes.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Safetensors/SafetensorsFile.h"

namespace sonqua::PocketTtsConstantsLoader {

namespace {

constexpr std::int64_t floatBytes = 4;
constexpr std::int64_t offsetBytes = 8;
constexpr std::string_view layerPrefix = "transformer.layers.";

const AppLogger& logger() {
    static const AppLogger shared("PocketTtsConstantsLoader");
    return shared;
}

std::string_view caseName(LoadError::Case kind) {
    switch (kind) {
    case LoadError::fileNotFound:
        return "fileNotFound";
    case LoadError::invalidSize:
        return "invalidSize";
    case LoadError::malformed:
        return "malformed";
    case LoadError::tokenizerLoadFailed:
        return "tokenizerLoadFailed";
    }
    return {};
}

// Only invalidSize shows its numbers: a bos_emb.bin of 124 bytes gives "PocketTTS constants
// invalidSize: bos_emb (expected 32, actual 31)".
std::string describe(LoadError::Case kind, const std::string& text, std::int64_t expected,
                     std::int64_t actual) {
    std::string description = "PocketTTS constants " + std::string(caseName(kind)) + ": " + text;
    if (kind == LoadError::invalidSize) {
        description += " (expected " + std::to_string(expected) + ", actual " + std::to_string(actual) + ")";
    }
    return description;
}

// The error_code overload does not throw; when the query itself fails the result is false, so
// callers treat such a path as missing.
bool fileExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// Far above any file of a pack (the text embedding table and a 24-layer voice are tens of megabytes);
// a bigger file is not read into memory.
constexpr std::uintmax_t maxConstantsFileBytes = std::uintmax_t{256} << 20;

// The whole file of at most maxConstantsFileBytes; a bigger one is malformed, named, checked before
// reading (a read still stops at the limit should the file grow meanwhile).
std::string readCapped(const std::filesystem::path& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // The error is tested first because a failed file_size returns the largest uintmax_t, which
    // would otherwise be reported as an oversized file. After a failure the read below is left to
    // report the problem.
    if (!error && size > maxConstantsFileBytes) {
        throw LoadError(LoadError::malformed,
                        path.filename().string() + " is " + std::to_string(size) + " bytes, more than the " +
                            std::to_string(maxConstantsFileBytes) + " a PocketTTS file may have");
    }
    return platform::readFile(path, maxConstantsFileBytes);
}

// The whole file; a missing one is fileNotFound [name].
std::string readExisting(const std::filesystem::path& path, const std::string& name) {
    if (!fileExists(path)) {
        throw LoadError(LoadError::fileNotFound, name);
    }
    return readCapped(path);
}

// The little-endian floats of the bytes, in one copy; 1 to 3 trailing bytes are left out.
std::vector<float> floatsOf(std::string_view bytes) {
    // The division rounds down, so 10 bytes give 2 floats. The bytes are copied rather than cast
    // in place because a view into a file buffer need not be aligned for float.
    std::vector<float> values(bytes.size() / sizeof(float));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    return values;
}

std::vector<float> loadFloatArray(const std::filesystem::path& path, std::int64_t expectedCount,
                                  const std::string& name) {
    const std::string bytes = readExisting(path, name);
    // Counts whole floats, the same way floatsOf does, so the count checked is the size of the
    // vector returned.
    const auto count = static_cast<std::int64_t>(bytes.size()) / floatBytes;
    if (count != expectedCount) {
        throw LoadError(LoadError::invalidSize, name, expectedCount, count);
    }
    return floatsOf(bytes);
}

// For tables whose row count is not fixed in advance: any whole number of rows, at least one, is
// accepted, and the caller derives the row count from the size.
std::vector<float> loadFloatArrayMultipleOf(const std::filesystem::path& path, std::int64_t rowSize,
                                            const std::string& name) {
    const std::string bytes = readExisting(path, name);
    // An empty file needs its own check: its count would be 0, and 0 % rowSize is 0, so it would
    // pass below as a table without rows.
    if (static_cast<std::int64_t>(bytes.size()) < floatBytes) {
        throw LoadError(LoadError::invalidSize, name, rowSize, 0);
    }
    const auto count = static_cast<std::int64_t>(bytes.size()) / floatBytes;
    // With rows of 1024, 2048 floats pass as two rows, while 2500 leave 452 over and fail with
    // expected 1024, actual 2500.
    if (count % rowSize != 0) {
        throw LoadError(LoadError::invalidSize, name, rowSize, count);
    }
    return floatsOf(bytes);
}

// Only absence is tolerated: a file that is there but does not hold 1024 floats throws, and load
// fails with it.
std::optional<std::vector<float>> loadBosBeforeVoiceIfPresent(const std::filesystem::path& constantsFolder) {
    const std::filesystem::path path = constantsFolder / "bos_before_voice.bin";
    if (!fileExists(path)) {
        logger().debug(
            "PocketTTS constants_bin/bos_before_voice.bin not present; cloned-voice v1 prefill will "
            "fail until the language pack is updated");
        return std::nullopt;
    }
    return loadFloatArray(path, 1024, "bos_before_voice");
}

std::string listText(const std::vector<std::int64_t>& values) {
    std::string text = "[";
    for (std::size_t index = 0; index < values.size(); ++index) {
        text += (index == 0 ? "" : ", ") + std::to_string(values[index]);
    }
    return text + "]";
}

// The map iterates in ascending key order, so the result is sorted without duplicates; the
// comparison and the gap check in loadVoiceSnapshot rely on that.
std::vector<std::int64_t> sortedKeys(const std::map<std::int64_t, const SafetensorsEntry*>& table) {
    std::vector<std::int64_t> keys;
    for (const auto& [index, entry] : table) {
        keys.push_back(index);
    }
    return keys;
}

// Rewrites the parser's errors as LoadError with the voice's file name in front. The size checks
// keep their two numbers as invalidSize; any other check becomes malformed, without numbers.
SafetensorsFile parseSafetensors(std::string bytes, const std::string& fileLabel) {
    try {
        return SafetensorsFile::parse(std::move(bytes));
    } catch (const SafetensorsError& error) {
        const std::string text = fileLabel + ".safetensors: " + error.message();
        switch (error.check()) {
        case SafetensorsError::tooSmall:
        case SafetensorsError::headerLengthTooLarge:
        case SafetensorsError::headerOverflow:
        case SafetensorsError::negativeSpan:
        case SafetensorsError::tensorOverflowsFile:
            throw LoadError(LoadError::invalidSize, text, error.expected(), error.actual());
        default:
            throw LoadError(LoadError::malformed, text);
        }
    }
}

// The layer's index and which of its two tensors the name is, or nothing for any other tensor.
struct LayerTensor {
    std::int64_t index = 0;
    bool isCache = false;
};

// "transformer.layers.3.self_attn/cache" loses its prefix, the text before the next dot gives
// index 3, and the rest, which keeps its leading dot, must match one of two suffixes exactly.
std::optional<LayerTensor> layerTensor(std::string_view name) {
    if (!name.starts_with(layerPrefix)) {
        return std::nullopt;
    }
    name.remove_prefix(layerPrefix.size());
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> index = platform::decimalInteger(name.substr(0, dot));
    const std::string_view rest = name.substr(dot);
    if (!index || (rest != ".self_attn/cache" && rest != ".self_attn/offset")) {
        return std::nullopt;
    }
    return LayerTensor{*index, rest == ".self_attn/cache"};
}

// Validates from the outside in: first the set of layers, then the shape of layer 0, then each
// layer against it. The later lookups and copies depend on the earlier checks, so their order
// matters.
PocketTtsVoiceCacheSnapshot loadVoiceSnapshot(const std::filesystem::path& path,
                                              const std::string& voiceName) {
    const SafetensorsFile file = parseSafetensors(readCapped(path), voiceName);
    const std::string label = voiceName + ".safetensors: ";

    // Both maps point at entries owned by `file`, which therefore has to outlive them; the
    // snapshot itself gets copies.
    std::map<std::int64_t, const SafetensorsEntry*> caches;
    std::map<std::int64_t, const SafetensorsEntry*> offsets;
    for (const auto& [name, entry] : file.entries()) {
        if (const std::optional<LayerTensor> tensor = layerTensor(name)) {
            (tensor->isCache ? caches : offsets)[tensor->index] = &entry;
        }
    }
    // No caches and no offsets would pass the next two checks as equal, empty lists, and
    // caches.at(0) would then throw std::out_of_range instead of a LoadError.
    if (caches.empty()) {
        throw LoadError(LoadError::invalidSize, label + "no transformer.layers.*.self_attn/cache entries", 1,
                        0);
    }
    const std::vector<std::int64_t> cacheIndices = sortedKeys(caches);
    const std::vector<std::int64_t> offsetIndices = sortedKeys(offsets);
    // Equal index lists guarantee that each cache has its offset, so offsets.at(layer) in the loop
    // below cannot miss.
    if (cacheIndices != offsetIndices) {
        throw LoadError(LoadError::malformed,
                        label + "cache/offset layer indices differ (caches: " + listText(cacheIndices) +
                            ", offsets: " + listText(offsetIndices) + ")");
    }
    // The indices are sorted and unique, so matching each with its position proves they run from 0
    // without gaps. Layers 0, 1, 3 fail at position 2 with expected 2, actual 3.
    for (std::size_t position = 0; position < cacheIndices.size(); ++position) {
        const auto expected = static_cast<std::int64_t>(position);
        if (cacheIndices[position] != expected) {
            throw LoadError(LoadError::invalidSize,
                            label + "layer indices not contiguous (gap at " + std::to_string(position) + ")",
                            expected, cacheIndices[position]);
        }
    }

    // Layer 0 sets the reference. Only the third dimension may vary between voices, and it becomes
    // cacheSeqLen.
    const std::vector<std::int64_t>& reference = caches.at(0)->shape;
    if (reference.size() != 5 || reference[0] != 2 || reference[1] != 1 || reference[3] != 16 ||
        reference[4] != 64) {
        throw LoadError(LoadError::malformed, label + "unexpected cache shape " + listText(reference));
    }

    PocketTtsVoiceCacheSnapshot snapshot;
    snapshot.cacheSeqLen = reference[2];
    for (std::size_t layer = 0; layer < cacheIndices.size(); ++layer) {
        const std::string layerText = std::to_string(layer);
        const SafetensorsEntry& cache = *caches.at(static_cast<std::int64_t>(layer));
        // The snapshot holds a single cacheSeqLen, so every layer must have the same shape as
        // layer 0.
        if (cache.shape != reference) {
            throw LoadError(LoadError::malformed, label + "cache shape mismatch at layer " + layerText +
                                                      " (" + listText(cache.shape) + " vs " +
                                                      listText(reference) + ")");
        }
        // Has to come before floatsOf, which reinterprets the bytes without knowing their type.
        if (cache.dtype != "F32") {
            throw LoadError(LoadError::malformed,
                            label + "layer " + layerText + " cache dtype " + cache.dtype + " (want F32)");
        }
        PocketTtsVoiceCacheSnapshot::LayerCache layerCache;
        layerCache.cache = floatsOf(file.data(cache));

        const SafetensorsEntry& offset = *offsets.at(static_cast<std::int64_t>(layer));
        if (offset.dtype != "I64" || offset.shape != std::vector<std::int64_t>{1}) {
            throw LoadError(LoadError::malformed, label + "layer " + layerText +
                                                      " offset shape/dtype unexpected (" +
                                                      listText(offset.shape) + ", " + offset.dtype + ")");
        }
        // Checked before the memcpy below, which would otherwise read past the end of a shorter
        // tensor.
        if (static_cast<std::int64_t>(offset.byteCount) < offsetBytes) {
            throw LoadError(LoadError::invalidSize, label + "layer " + layerText + " offset tensor too small",
                            offsetBytes, static_cast<std::int64_t>(offset.byteCount));
        }
        std::memcpy(&layerCache.offset, file.data(offset).data(), sizeof layerCache.offset);
        // Layers are appended in index order, so the position in snapshot.layers is the layer's
        // index.
        snapshot.layers.push_back(std::move(layerCache));
    }
    return snapshot;
}

// A path with a trailing separator has an empty filename, so "packs/en/" takes the name from its
// parent path and gives "en", as "packs/en" does.
std::string lastPathComponent(const std::filesystem::path& folder) {
    const std::filesystem::path name = folder.filename();
    return name.empty() ? folder.parent_path().filename().string() : name.string();
}

} // namespace

// The base class is initialised before the members, so describe still sees the full text before it
// is moved into text_.
LoadError::LoadError(Case kind, std::string text, std::int64_t expected, std::int64_t actual)
    : Error(describe(kind, text, expected, actual)), kind_(kind), text_(std::move(text)), expected_(expected),
      actual_(actual) {}

// Works on whole graphemes, so a letter and its combining marks are kept or dropped together.
// "my-voice 2" becomes "myvoice2", and different names can therefore lead to the same file.
std::string sanitizedVoiceName(std::string_view name) {
    std::string kept;
    for (const std::string& character : platform::graphemes(name)) {
        if (character == "_" || platform::characterIsLetter(character) ||
            platform::characterIsNumber(character)) {
            kept += character;
        }
    }
    return kept;
}

// The required files are read in a fixed order and the first failure ends the load, so an error
// names the first bad file, not all of them.
PocketTtsConstantsBundle load(const std::filesystem::path& packFolder) {
    const std::filesystem::path constantsFolder = packFolder / "constants_bin";
    std::vector<float> bosEmbedding = loadFloatArray(constantsFolder / "bos_emb.bin", 32, "bos_emb");
    std::vector<float> textEmbedTable =
        loadFloatArrayMultipleOf(constantsFolder / "text_embed_table.bin", 1024, "text_embed_table");
    const std::string tokenizerBytes = readExisting(constantsFolder / "tokenizer.model", "tokenizer.model");
    // The optional lets the tokenizer be constructed inside the try block and moved out after it.
    // Only a ParseError is translated; other exceptions pass through.
    std::optional<SentencePieceTokenizer> tokenizer;
    try {
        tokenizer.emplace(tokenizerBytes);
    } catch (const SentencePieceProto::ParseError& error) {
        throw LoadError(LoadError::tokenizerLoadFailed, error.description());
    }
    std::optional<std::vector<float>> bosBeforeVoice = loadBosBeforeVoiceIfPresent(constantsFolder);
    logger().info("Loaded PocketTTS constants from " + lastPathComponent(packFolder));
    return {std::move(bosEmbedding), std::move(textEmbedTable), std::move(*tokenizer),
            std::move(bosBeforeVoice)};
}

PocketTtsVoiceData loadVoice(std::string_view name, const std::filesystem::path& packFolder) {
    const std::string sanitized = sanitizedVoiceName(name);
    // Nothing is left to name a file with, so the error quotes the name as it was given.
    if (sanitized.empty()) {
        throw LoadError(LoadError::fileNotFound, "invalid voice name: " + std::string(name));
    }
    const std::string fileName = sanitized + ".safetensors";
    const std::filesystem::path path = packFolder / "constants_bin" / fileName;
    // Checked here because loadVoiceFile reads through readCapped, which does not turn a missing
    // file into fileNotFound.
    if (!fileExists(path)) {
        throw LoadError(LoadError::fileNotFound, fileName);
    }
    return loadVoiceFile(path, sanitized);
}

// The name is used as given and only labels errors and the log line; which file is read depends on
// `file` alone.
PocketTtsVoiceData loadVoiceFile(const std::filesystem::path& file, std::string_view name) {
    const std::string label(name);
    PocketTtsVoiceCacheSnapshot snapshot = loadVoiceSnapshot(file, label);
    logger().info("Loaded PocketTTS voice '" + label + "' from safetensors (" +
                  std::to_string(snapshot.layers.size()) +
                  " layers, seq=" + std::to_string(snapshot.cacheSeqLen) + ")");
    PocketTtsVoiceData voice;
    voice.cacheSnapshot = std::move(snapshot);
    return voice;
}

} // namespace sonqua::PocketTtsConstantsLoader
