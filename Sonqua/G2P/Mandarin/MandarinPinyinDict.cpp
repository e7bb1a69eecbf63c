/*
 * Parses two kinds of length-prefixed binary records into hash maps. The bytes of a file are read
 * whole, a parse function walks them through a DictReader until the end, and the constructor
 * measures the longest phrase from the finished map. The reader's byte-level reads do no bounds
 * check, so the code calling them tests the remaining size first. A format fault is thrown without
 * knowing its file; the read functions catch it and throw it again with the file name.
 */
#include "Sonqua/G2P/Mandarin/MandarinPinyinDict.h"

#include <algorithm>

#include "Platform/Foundation/File.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/Graphemes.h"

namespace sonqua {

namespace {

// Far above any real dictionary; a bigger file is not read into memory.
constexpr std::size_t maxDictionaryFileBytes = 64 * 1024 * 1024;

using DictLoadError = MandarinPinyinDict::LoadError;

// A cursor over one file's bytes; every read is checked against what is left.
class DictReader {
public:
    explicit DictReader(std::string_view bytes) : bytes_(bytes) {}

    bool atEnd() const { return offset_ >= bytes_.size(); }
    std::size_t remaining() const { return bytes_.size() - offset_; }

    // Needs four bytes left. The least significant byte comes first: 2D 4E 00 00 gives 0x4E2D. The
    // cast precedes the shift, as a byte would otherwise promote to int and reach its sign bit at
    // shift 24.
    std::uint32_t readUInt32() {
        std::uint32_t value = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            value |= static_cast<std::uint32_t>(readByte()) << shift;
        }
        return value;
    }

    std::uint16_t readUInt16() {
        // The low byte has a statement of its own because the operands of | have no fixed order of
        // evaluation.
        const std::uint16_t low = readByte();
        return static_cast<std::uint16_t>(low | (readByte() << 8));
    }

    std::uint8_t readByte() { return static_cast<std::uint8_t>(bytes_[offset_++]); }

    // substr cuts an excessive count short but offset_ moves by the full count, so the caller
    // checks remaining() first. The slice refers to the buffer and must be copied to outlive it.
    std::string_view take(std::size_t count) {
        const std::string_view slice = bytes_.substr(offset_, count);
        offset_ += count;
        return slice;
    }

    // A count byte's worth of readings, each a length byte and UTF-8 text; the texts name the field
    // ("singles pinyin") that failed.
    std::vector<std::string> readReadings(std::size_t count, const std::string& field) {
        std::vector<std::string> readings;
        readings.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            // The count may promise more readings than the bytes hold, so the end is tested before
            // each one. A count of 0 gives an empty list, which still creates an entry for its
            // key.
            if (atEnd()) {
                throw DictLoadError::truncated(field);
            }
            const std::size_t length = readByte();
            if (length > remaining()) {
                throw DictLoadError::truncated(field + " payload");
            }
            const std::string_view text = take(length);
            if (!platform::isValidUtf8(text)) {
                // Bad UTF-8 uses the same error, told apart by the suffix of the part.
                throw DictLoadError::truncated(field + " utf8");
            }
            readings.emplace_back(text);
        }
        return readings;
    }

private:
    std::string_view bytes_;
    std::size_t offset_ = 0;
};

} // namespace

MandarinPinyinDict::LoadError MandarinPinyinDict::LoadError::truncated(const std::string& part) {
    return LoadError(part, "Mandarin G2P dict " + part + " is truncated");
}

MandarinPinyinDict::LoadError MandarinPinyinDict::LoadError::inFile(const std::filesystem::path& file) const {
    return LoadError(part_, description() + " (" + file.filename().string() + ")");
}

MandarinPinyinDict::MandarinPinyinDict(Phrases phrases, Singles singles)
    : phrases_(std::move(phrases)), singles_(std::move(singles)) {
    // Reads the member, as the parameter has been moved from.
    for (const auto& [word, syllables] : phrases_) {
        maxPhraseCharCount_ = std::max(maxPhraseCharCount_, static_cast<int>(platform::graphemeCount(word)));
    }
}

MandarinPinyinDict::Singles MandarinPinyinDict::parseSingles(std::string_view bytes) {
    Singles singles;
    DictReader reader(bytes);
    while (!reader.atEnd()) {
        // Four bytes of scalar and the count byte; one to four leftover bytes are an error.
        if (reader.remaining() < 5) {
            throw DictLoadError::truncated("singles");
        }
        const std::uint32_t scalar = reader.readUInt32();
        const std::size_t count = reader.readByte();
        singles[scalar] = reader.readReadings(count, "singles pinyin");
    }
    return singles;
}

MandarinPinyinDict::Phrases MandarinPinyinDict::parsePhrases(std::string_view bytes) {
    Phrases phrases;
    DictReader reader(bytes);
    while (!reader.atEnd()) {
        // Two length bytes and the count byte, which follows even an empty word.
        if (reader.remaining() < 3) {
            throw DictLoadError::truncated("phrases");
        }
        const std::size_t wordLength = reader.readUInt16();
        // The word and the count byte after it.
        if (reader.remaining() < wordLength + 1) {
            throw DictLoadError::truncated("phrases payload");
        }
        const std::string_view word = reader.take(wordLength);
        if (!platform::isValidUtf8(word)) {
            throw DictLoadError::truncated("phrases utf8");
        }
        const std::size_t count = reader.readByte();
        phrases[std::string(word)] = reader.readReadings(count, "phrases pinyin");
    }
    return phrases;
}

MandarinPinyinDict::Singles MandarinPinyinDict::readSingles(const std::filesystem::path& file) {
    // Stands outside the try, so a read failure passes on unchanged.
    const std::string bytes = platform::readFile(file, maxDictionaryFileBytes);
    try {
        return parseSingles(bytes);
    } catch (const LoadError& error) {
        throw error.inFile(file);
    }
}

MandarinPinyinDict::Phrases MandarinPinyinDict::readPhrases(const std::filesystem::path& file) {
    const std::string bytes = platform::readFile(file, maxDictionaryFileBytes);
    try {
        return parsePhrases(bytes);
    } catch (const LoadError& error) {
        throw error.inFile(file);
    }
}

MandarinPinyinDict MandarinPinyinDict::load(const std::filesystem::path& singlesPath,
                                            const std::filesystem::path& phrasesPath) {
    // Separate statements fix the order, which function arguments would leave open.
    Singles singles = readSingles(singlesPath);
    Phrases phrases = readPhrases(phrasesPath);
    return MandarinPinyinDict(std::move(phrases), std::move(singles));
}

} // namespace sonqua
