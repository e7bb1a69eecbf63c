/*
 * Converts the segmenter's probability tables between three binary files and in-memory rows, in
 * both directions. load reads the files and hands their bytes to the constructor, which checks
 * sizes before decoding; encoded writes the same layout back. A second constructor takes ready
 * values and reports bad ones as invalid arguments, not as load errors. All numbers are stored as
 * little-endian 32-bit words and held as doubles, in rows of four, one entry per state.
 */
#include "Sonqua/G2P/Mandarin/MandarinJiebaHmmTables.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <stdexcept>

#include <fmt/format.h>

#include "Platform/Foundation/File.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/Graphemes.h"

namespace sonqua {

namespace {

// A row is four 4-byte floats, 16 bytes. The transitions are four rows, 64 bytes, and an emission
// record is a 4-byte code point followed by a row, 20 bytes.
constexpr std::size_t startBytes = 16;
constexpr std::size_t transBytes = 64;
constexpr std::size_t emitRecordBytes = 20;
// Far above the emissions of every Hanzi; a bigger file is not read into memory.
constexpr std::size_t maxEmitFileBytes = 64 * 1024 * 1024;

using TablesError = MandarinJiebaHmmTables::LoadError;
using TablesRow = MandarinJiebaHmmTables::Row;

// Builds the value from the lowest byte up, so the host's byte order does not matter: 34 12 00 00
// gives 0x1234. The offset is not checked; callers make sure that four bytes are there.
std::uint32_t uint32At(std::string_view bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // Without the cast to unsigned char, a byte such as 0xFF could be sign-extended and set
        // all the higher bits.
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    }
    return value;
}

// Reinterprets the bits as a float; widening to double is exact.
double floatAt(std::string_view bytes, std::size_t offset) {
    return static_cast<double>(std::bit_cast<float>(uint32At(bytes, offset)));
}

TablesRow rowAt(std::string_view bytes, std::size_t offset) {
    TablesRow row{};
    for (std::size_t state = 0; state < row.size(); ++state) {
        row[state] = floatAt(bytes, offset + 4 * state);
    }
    return row;
}

// The inverse of uint32At, lowest byte first.
void appendUInt32(std::string& bytes, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// Narrows to single precision. A finite value that came from a file returns to the same bits,
// while one supplied as a double may be rounded.
void appendRow(std::string& bytes, const TablesRow& row) {
    for (const double value : row) {
        appendUInt32(bytes, std::bit_cast<std::uint32_t>(static_cast<float>(value)));
    }
}

// `what` only names the table in the message.
TablesRow requireRow(const std::vector<double>& values, const char* what) {
    if (values.size() != 4) {
        throw std::invalid_argument(
            fmt::format("MandarinJiebaHmmTables {} needs 4 values, not {}", what, values.size()));
    }
    return TablesRow{values[0], values[1], values[2], values[3]};
}

// A table file of a fixed size, read only when it has that size. `size` is the file's real size,
// for the error that names it.
struct SizedFile {
    // Left empty when the reported size was already wrong, so `size` must be checked before these
    // bytes are decoded.
    std::string bytes;
    std::uint64_t size = 0;
};

SizedFile readFixedSizeFile(const std::filesystem::path& path, std::size_t expected) {
    try {
        platform::File file = platform::File::openForReading(path);
        // Only a regular file's reported size is relied on; a pipe, for example, goes straight to
        // the bounded read.
        if (file.isRegularFile()) {
            const auto size = static_cast<std::uint64_t>(file.size());
            if (size != expected) {
                return SizedFile{.bytes = {}, .size = size};
            }
        }
        // One byte more than expected shows a file that grew or reports no size.
        std::string bytes(expected + 1, '\0');
        // Cuts the buffer to what was read. With 16 bytes expected the buffer holds 17, so a
        // longer source shows up as 17 and fails the caller's comparison.
        bytes.resize(file.read(bytes.data(), bytes.size()));
        // Taken before the move below, which empties `bytes`.
        const std::uint64_t size = bytes.size();
        return SizedFile{.bytes = std::move(bytes), .size = size};
    } catch (const platform::FileError& error) {
        // Whatever step failed, the file could not be read, as platform::readFile says it.
        if (!error.systemError()) {
            // Without a system error code there is nothing to rebuild the message from, so the
            // error goes on as it is.
            throw;
        }
        throw platform::fileError("read", path, error.systemError());
    }
}

MandarinJiebaHmmTables::Emissions parseEmissions(std::string_view emitData) {
    // Whole records only, which keeps every read in the loop within the data: 45 bytes leave a
    // remainder of 5 and are refused. Empty data passes and gives an empty map.
    if (emitData.size() % emitRecordBytes != 0) {
        throw TablesError::truncated(fmt::format("emit (size not a multiple of {})", emitRecordBytes));
    }
    MandarinJiebaHmmTables::Emissions emissions;
    emissions.reserve(emitData.size() / emitRecordBytes);
    for (std::size_t offset = 0; offset < emitData.size(); offset += emitRecordBytes) {
        const std::uint32_t scalar = uint32At(emitData, offset);
        // Surrogates and values above U+10FFFF are not Unicode scalars and have no valid UTF-8
        // form to serve as a key.
        if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) {
            throw TablesError::truncated(fmt::format("emit codepoint U+{:X}", scalar));
        }
        std::string character;
        platform::appendUtf8(character, static_cast<char32_t>(scalar));
        // When a code point occurs twice, the later record wins.
        emissions.insert_or_assign(std::move(character), rowAt(emitData, offset + 4));
    }
    return emissions;
}

// Checks the size alone; the probabilities themselves are not judged.
void requireFixedSize(const std::filesystem::path& file, const std::string& table, std::size_t expected) {
    const SizedFile read = readFixedSizeFile(file, expected);
    if (read.size != expected) {
        throw TablesError::wrongSize(table, expected, read.size);
    }
}

} // namespace

MandarinJiebaHmmTables::LoadError MandarinJiebaHmmTables::LoadError::truncated(const std::string& what) {
    return LoadError(Case::truncated, "Jieba HMM table " + what + " is truncated");
}

// The message gives the actual size before the expected one, the reverse of the parameter order.
MandarinJiebaHmmTables::LoadError MandarinJiebaHmmTables::LoadError::wrongSize(const std::string& table,
                                                                               std::uint64_t expected,
                                                                               std::uint64_t actual) {
    return LoadError(Case::wrongSize, fmt::format("Jieba HMM table {} has size {} bytes, expected {}", table,
                                                  actual, expected));
}

MandarinJiebaHmmTables::MandarinJiebaHmmTables(std::string_view startData, std::string_view transData,
                                               std::string_view emitData) {
    // rowAt does no bounds check, so each size test must come before its decoding.
    if (startData.size() != startBytes) {
        throw LoadError::wrongSize("start", startBytes, startData.size());
    }
    start_ = rowAt(startData, 0);
    if (transData.size() != transBytes) {
        throw LoadError::wrongSize("trans", transBytes, transData.size());
    }
    for (std::size_t from = 0; from < trans_.size(); ++from) {
        // Row `from` starts at byte 16 * from, so row 2 covers bytes 32 to 47. The first index is
        // the state being left, the second the state entered.
        trans_[from] = rowAt(transData, 16 * from);
    }
    emit_ = parseEmissions(emitData);
}

MandarinJiebaHmmTables::MandarinJiebaHmmTables(
    const std::vector<double>& start, const std::vector<std::vector<double>>& trans,
    const std::unordered_map<std::string, std::vector<double>>& emit) {
    start_ = requireRow(start, "start");
    if (trans.size() != trans_.size()) {
        throw std::invalid_argument(
            fmt::format("MandarinJiebaHmmTables trans needs 4 rows, not {}", trans.size()));
    }
    for (std::size_t from = 0; from < trans_.size(); ++from) {
        trans_[from] = requireRow(trans[from], "trans row");
    }
    emit_.reserve(emit.size());
    for (const auto& [character, values] : emit) {
        // The segmenter looks emissions up one grapheme at a time, so a key of two characters
        // could never be found.
        if (platform::graphemeCount(character) != 1) {
            throw std::invalid_argument("MandarinJiebaHmmTables emit keys must be single characters");
        }
        emit_.emplace(character, requireRow(values, "emit row"));
    }
}

MandarinJiebaHmmTables MandarinJiebaHmmTables::load(const std::filesystem::path& directory) {
    const SizedFile start = readFixedSizeFile(directory / "jieba_hmm_start.bin", startBytes);
    const SizedFile trans = readFixedSizeFile(directory / "jieba_hmm_trans.bin", transBytes);
    // All three files are read before any size is compared, so an unreadable emission file is
    // reported ahead of a start table of the wrong size.
    const std::string emit = platform::readFile(directory / "jieba_hmm_emit.bin", maxEmitFileBytes);
    // Checked here too, since a file of the wrong size was not read.
    if (start.size != startBytes) {
        throw LoadError::wrongSize("start", startBytes, start.size);
    }
    if (trans.size != transBytes) {
        throw LoadError::wrongSize("trans", transBytes, trans.size);
    }
    return MandarinJiebaHmmTables(start.bytes, trans.bytes, emit);
}

// The file name decides which check applies; a file with any other name is accepted without being
// opened.
void MandarinJiebaHmmTables::validateFile(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    if (name == "jieba_hmm_start.bin") {
        requireFixedSize(file, "start", startBytes);
    } else if (name == "jieba_hmm_trans.bin") {
        requireFixedSize(file, "trans", transBytes);
    } else if (name == "jieba_hmm_emit.bin") {
        // The parsed map is discarded; the call is made for the errors it throws.
        parseEmissions(platform::readFile(file, maxEmitFileBytes));
    }
}

// The three strings have the layout that the constructor for raw bytes reads.
MandarinJiebaHmmTables::Encoded MandarinJiebaHmmTables::encoded() const {
    Encoded encoded;
    appendRow(encoded.start, start_);
    for (const Row& row : trans_) {
        appendRow(encoded.trans, row);
    }
    // Points into `emit_` rather than copying keys and rows; the map does not change during this
    // call, so the pointers hold.
    struct Record {
        char32_t scalar;
        const std::string* character;
        const Row* row;
    };
    std::vector<Record> records;
    records.reserve(emit_.size());
    for (const auto& [character, row] : emit_) {
        records.push_back(Record{platform::decodeUtf8(character).value, &character, &row});
    }
    // Characters that share a first scalar are ordered by their text, so the bytes never depend on
    // the map's order.
    std::sort(records.begin(), records.end(), [](const Record& left, const Record& right) {
        return left.scalar != right.scalar ? left.scalar < right.scalar : *left.character < *right.character;
    });
    encoded.emit.reserve(records.size() * emitRecordBytes);
    for (const Record& record : records) {
        // Code point first, then the row, as parseEmissions expects.
        appendUInt32(encoded.emit, record.scalar);
        appendRow(encoded.emit, *record.row);
    }
    return encoded;
}

} // namespace sonqua
