/*
 * Holds a style table as one flat vector, row after row, and converts it from JSON and to and from
 * raw bytes. Both loaders check their input in their own terms, so an error can name the bad row
 * or the file, then pass the values to the constructor, which checks the count again. That last
 * check lets slice compute offsets without testing the vector's size. checkSlice stands apart:
 * synthesizers call it on the spans they are handed, which need not come from slice.
 */
#include "Sonqua/TTS/Kokoro/KokoroAneVoicePack.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <system_error>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/File.h"
#include "Platform/Foundation/LittleEndian.h"
#include "Sonqua/Shared/Speech/KokoroAneError.h"
#include "Sonqua/TTS/Kokoro/KokoroAneConstants.h"

namespace sonqua {

namespace {

constexpr std::size_t rows = KokoroAneConstants::voicePackRows;
constexpr std::size_t columns = KokoroAneConstants::voicePackCols;
// The split point in a row: 256 / 2 = 128, with the timbre before it and the prosody style from it
// on.
constexpr std::size_t halfRow = columns / 2;
// 510 × 256 = 130,560 values, which at 4 bytes each make the 522,240 bytes of the raw form.
constexpr std::size_t elementCount = rows * columns;

std::string wrongElementCountMessage(std::uintmax_t count) {
    return "expected " + std::to_string(elementCount) + " fp32 elements, got " + std::to_string(count);
}

// A voice file's faults name the file: a voice is downloaded, and an engine may hold several.
KokoroAneError badFile(const std::string& message, const std::filesystem::path& file) {
    return KokoroAneError::invalidVoicePack(message + " (" + file.string() + ")");
}

// Separate from the element count error because 522,241 bytes hold no whole number of floats, and
// a count rounded down to 130,560 would look correct.
KokoroAneError invalidSize(std::uintmax_t size, const std::filesystem::path& file) {
    return badFile("file size " + std::to_string(size) +
                       " is not a multiple of sizeof(Float)=" + std::to_string(sizeof(float)),
                   file);
}

KokoroAneError wrongElementCount(std::uintmax_t count, const std::filesystem::path& file) {
    return badFile(wrongElementCountMessage(count), file);
}

} // namespace

KokoroAneVoicePack::KokoroAneVoicePack(std::vector<float> storage) : storage_(std::move(storage)) {
    // Reads the member, since the parameter has already been moved from.
    if (storage_.size() != elementCount) {
        throw KokoroAneError::invalidVoicePack(wrongElementCountMessage(storage_.size()));
    }
}

KokoroAneVoicePack KokoroAneVoicePack::loadFromJSON(std::string_view json) {
    const nlohmann::json document = nlohmann::json::parse(json);
    if (!document.is_object()) {
        throw KokoroAneError::invalidVoicePack("JSON voice pack is not an object");
    }
    std::vector<float> storage;
    storage.reserve(elementCount);
    // Rows are fetched by number, so the order of members in the text does not matter. Walking the
    // object would visit "1", "10", "100", because the library sorts keys as text. Member "1"
    // becomes row 0.
    for (std::size_t row = 1; row <= rows; ++row) {
        const auto member = document.find(std::to_string(row));
        // The order of the tests matters: a missing member stops the chain before the end iterator
        // is dereferenced.
        const bool valid = member != document.end() && member->is_array() && member->size() == columns &&
                           std::all_of(member->begin(), member->end(),
                                       [](const nlohmann::json& value) { return value.is_number(); });
        if (!valid) {
            throw KokoroAneError::invalidVoicePack("JSON voice pack row " + std::to_string(row) +
                                                   " missing or not " + std::to_string(columns) + " numbers");
        }
        for (const nlohmann::json& value : *member) {
            storage.push_back(static_cast<float>(value.get<double>()));
        }
    }
    return KokoroAneVoicePack(std::move(storage));
}

KokoroAneVoicePack KokoroAneVoicePack::load(const std::filesystem::path& file) {
    std::error_code existence;
    if (!std::filesystem::exists(file, existence)) {
        throw KokoroAneError::voicePackMissing(file);
    }
    // The size is judged before reading, so a file far larger than a voice is never read whole.
    std::error_code sizing;
    const std::uintmax_t size = std::filesystem::file_size(file, sizing);
    // On failure file_size returns the largest possible number, so the size is used only when
    // `sizing` is clear. Otherwise the judgement is left to the checks after the read.
    if (!sizing && size % sizeof(float) != 0) {
        throw invalidSize(size, file);
    }
    if (!sizing && size != elementCount * sizeof(float)) {
        throw wrongElementCount(size / sizeof(float), file);
    }
    const std::string bytes = platform::readFile(file, elementCount * sizeof(float));
    // Repeated on the bytes in hand, because the file may have changed since it was sized or its
    // size may have been unavailable.
    if (bytes.size() % sizeof(float) != 0) {
        throw invalidSize(bytes.size(), file);
    }
    if (bytes.size() != elementCount * sizeof(float)) {
        throw wrongElementCount(bytes.size() / sizeof(float), file);
    }
    std::vector<float> storage(bytes.size() / sizeof(float));
    for (std::size_t i = 0; i < storage.size(); ++i) {
        // Takes the bit pattern as it stands, with no numeric conversion. Value 2, for example,
        // comes from bytes 8 to 11.
        storage[i] = std::bit_cast<float>(platform::littleEndianUInt32(bytes, i * sizeof(float)));
    }
    return KokoroAneVoicePack(std::move(storage));
}

std::string KokoroAneVoicePack::binaryData() const {
    std::string bytes(storage_.size() * sizeof(float), '\0');
    for (std::size_t i = 0; i < storage_.size(); ++i) {
        const auto bits = std::bit_cast<std::uint32_t>(storage_[i]);
        for (std::size_t b = 0; b < sizeof(float); ++b) {
            // Shifting the integer puts the low byte first on any host: 1.0f has the bits
            // 0x3F800000 and is written as 00 00 80 3F.
            bytes[i * sizeof(float) + b] = static_cast<char>((bits >> (8 * b)) & 0xFF);
        }
    }
    return bytes;
}

KokoroAneVoicePack::Slice KokoroAneVoicePack::slice(std::int64_t phonemeCount) const {
    // Counts 0 and 1 both give row 0, 510 gives row 509, and so does 600. The signed type matters:
    // 0 - 1 is -1 and clamps to the first row, where an unsigned value would wrap and clamp to the
    // last.
    const std::int64_t row =
        std::clamp<std::int64_t>(phonemeCount - 1, 0, static_cast<std::int64_t>(rows) - 1);
    const auto start =
        storage_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(row) * columns);
    Slice slice;
    // Both halves are copied, so a slice stays valid after the pack is gone.
    slice.styleTimbre.assign(start, start + static_cast<std::ptrdiff_t>(halfRow));
    slice.styleS.assign(start + static_cast<std::ptrdiff_t>(halfRow),
                        start + static_cast<std::ptrdiff_t>(columns));
    return slice;
}

void KokoroAneVoicePack::checkSlice(std::span<const float> styleS, std::span<const float> styleTimbre) {
    // Tested first, so when both lengths are wrong the error names style_s.
    if (styleS.size() != halfRow) {
        throw KokoroAneError::invalidVoicePack("style_s must be length 128, got " +
                                               std::to_string(styleS.size()));
    }
    if (styleTimbre.size() != halfRow) {
        throw KokoroAneError::invalidVoicePack("style_timbre must be length 128, got " +
                                               std::to_string(styleTimbre.size()));
    }
}

} // namespace sonqua
