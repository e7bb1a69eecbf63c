/*
 * Looks words up in a compiled MeCab lexicon without unpacking it. A walk through the double array
 * turns the bytes of a text into packed values, entries unfolds each value into a run of token
 * records, and each record carries the offset that feature later turns into strings. The
 * constructor validates the header before deriving any section offset, and the accessors rely on
 * those offsets and counts for their bounds.
 */
#include "Sonqua/G2P/Japanese/JapaneseMecabLexicon.h"

#include "Platform/Foundation/LittleEndian.h"
#include "Platform/Foundation/Utf8.h"
#include "Sonqua/Shared/Speech/KokoroAneError.h"

namespace sonqua {

namespace {

constexpr std::size_t unitSize = 8;
constexpr std::size_t tokenSize = 16;

struct Header {
    std::uint32_t version = 0;
    std::uint32_t entryCount = 0;
    std::uint32_t leftSize = 0;
    std::uint32_t rightSize = 0;
    std::uint32_t dartsSize = 0;
    std::uint32_t tokensSize = 0;
    std::uint32_t featuresSize = 0;
};

// Needs at least headerSize bytes, so validate tests the length first. The words at offsets 0 and
// 8 and everything from byte 36 on are not read.
Header readHeader(std::string_view bytes) {
    Header header;
    header.version = platform::littleEndianUInt32(bytes, 4);
    header.entryCount = platform::littleEndianUInt32(bytes, 12);
    header.leftSize = platform::littleEndianUInt32(bytes, 16);
    header.rightSize = platform::littleEndianUInt32(bytes, 20);
    header.dartsSize = platform::littleEndianUInt32(bytes, 24);
    header.tokensSize = platform::littleEndianUInt32(bytes, 28);
    header.featuresSize = platform::littleEndianUInt32(bytes, 32);
    return header;
}

KokoroAneError dictionaryError(const std::string& name, const std::string& problem) {
    return KokoroAneError::modelNotLoaded("MeCab dictionary " + name + " " + problem);
}

// The field as the callers read it: "*" stands for no value.
std::string featureField(std::string_view field) {
    if (field == "*") {
        return {};
    }
    return platform::repairedUtf8(field);
}

} // namespace

void JapaneseMecabLexicon::validate(std::string_view bytes, const std::string& name) {
    if (bytes.size() < headerSize) {
        throw dictionaryError(name, "is truncated");
    }
    const Header header = readHeader(bytes);
    if (header.version != formatVersion) {
        throw dictionaryError(name, "has version " + std::to_string(header.version) + ", expected 102");
    }
    // A non-empty double array of whole units means that unit 0, the root of every search, exists.
    // The remainder tests also make the later divisions into unit and record counts exact.
    if (header.entryCount == 0 || header.leftSize == 0 || header.rightSize == 0 || header.dartsSize == 0 ||
        header.tokensSize == 0 || header.featuresSize == 0 || header.dartsSize % unitSize != 0 ||
        header.tokensSize % tokenSize != 0) {
        throw dictionaryError(name, "has an empty section");
    }
    const std::uint64_t implied =
        std::uint64_t{headerSize} + header.dartsSize + header.tokensSize + header.featuresSize;
    if (bytes.size() != implied) {
        throw dictionaryError(name, "is " + std::to_string(bytes.size()) + " bytes, header implies " +
                                        std::to_string(implied));
    }
}

JapaneseMecabLexicon::JapaneseMecabLexicon(const std::filesystem::path& file) : data_(file) {
    const std::string_view bytes = data_.bytes();
    validate(bytes, file.filename().string());
    const Header header = readHeader(bytes);
    unitCount_ = header.dartsSize / unitSize;
    // The sections lie back to back, and validate has matched their sum to the file size, so these
    // offsets stay inside the mapping. A double array of 1024 bytes and 160 bytes of tokens put
    // the tokens at 1096, make 10 records and put the features at 1256.
    tokensOffset_ = headerSize + header.dartsSize;
    tokenCount_ = header.tokensSize / tokenSize;
    featuresOffset_ = tokensOffset_ + header.tokensSize;
    featuresLength_ = header.featuresSize;
    leftSize_ = header.leftSize;
    rightSize_ = header.rightSize;
}

std::optional<JapaneseMecabLexicon::Unit> JapaneseMecabLexicon::unit(std::size_t index) const {
    if (index >= unitCount_) {
        return std::nullopt;
    }
    const std::string_view bytes = data_.bytes();
    const std::size_t offset = headerSize + index * unitSize;
    // base is read as signed because a negative one carries a key's value; check holds the base of
    // the parent node.
    return Unit{platform::littleEndianInt32(bytes, offset), platform::littleEndianUInt32(bytes, offset + 4)};
}

std::optional<JapaneseMecabLexicon::Token> JapaneseMecabLexicon::token(std::size_t index) const {
    if (index >= tokenCount_) {
        return std::nullopt;
    }
    const std::string_view bytes = data_.bytes();
    const std::size_t offset = tokensOffset_ + index * tokenSize;
    // Bytes 4 to 5 and 12 to 15 of the record are skipped. The cost is signed, so a word may lower
    // the cost of its path.
    return Token{platform::littleEndianUInt16(bytes, offset), platform::littleEndianUInt16(bytes, offset + 2),
                 platform::littleEndianInt16(bytes, offset + 6),
                 platform::littleEndianUInt32(bytes, offset + 8)};
}

// Walks the double array one UTF-8 byte at a time. From a node with base b, byte c leads to unit b
// + c + 1, which is a real child only if its check equals b. The extra 1 keeps byte 0 apart from
// unit b itself, which marks the end of a key. From base 100 the byte 0x41 leads to unit 166.
std::vector<JapaneseMecabLexicon::Match> JapaneseMecabLexicon::commonPrefixSearch(std::string_view key,
                                                                                  std::size_t from) const {
    std::vector<Match> matches;
    const std::optional<Unit> root = unit(0);
    if (!root || from > key.size()) {
        return matches;
    }
    const auto units = static_cast<std::int64_t>(unitCount_);
    // A key ends at the node whose base is b when unit b points back at b and holds a (negative) value.
    const auto reportIfKeyEnds = [&](std::int64_t base, std::size_t length) {
        if (base < 0 || base >= units) {
            return;
        }
        const Unit terminal = *unit(static_cast<std::size_t>(base));
        if (terminal.check == static_cast<std::uint64_t>(base) && terminal.base < 0) {
            // Values are stored as -value - 1 so that even 0 is negative: base -1 means 0 and -516
            // means 515. Widening first keeps the negation of the smallest 32-bit number from
            // overflowing.
            matches.push_back({-std::int64_t{terminal.base} - 1, length});
        }
    };
    std::int64_t base = root->base;
    std::size_t i = from;
    for (; i < key.size(); ++i) {
        // Testing the node before its next byte is consumed is what yields the matches shortest
        // first, with a length that counts from `from`.
        reportIfKeyEnds(base, i - from);
        // The cast matters where char is signed: bytes of 0x80 and above, as in all kana and
        // kanji, would otherwise step backwards.
        const std::int64_t next = base + static_cast<std::uint8_t>(key[i]) + 1;
        if (next < 0 || next >= units) {
            return matches;
        }
        const Unit child = *unit(static_cast<std::size_t>(next));
        if (base < 0 || child.check != static_cast<std::uint64_t>(base)) {
            return matches;
        }
        base = child.base;
    }
    // The loop tests a node only when another byte follows, so a key that ends exactly with the
    // text is reported here.
    reportIfKeyEnds(base, key.size() - from);
    return matches;
}

std::vector<JapaneseMecabLexicon::Entry> JapaneseMecabLexicon::entries(std::string_view text,
                                                                       std::size_t from) const {
    std::vector<Entry> found;
    for (const Match& match : commonPrefixSearch(text, from)) {
        // The low 8 bits count the key's tokens and the rest is the index of the first. A value of
        // 515 is 2 * 256 + 3, so records 2, 3 and 4 are read.
        const auto count = static_cast<std::size_t>(match.value & 0xFF);
        const auto first = static_cast<std::size_t>(match.value >> 8);
        for (std::size_t j = 0; j < count; ++j) {
            const std::optional<Token> record = token(first + j);
            if (!record) {
                continue;
            }
            found.push_back(
                {match.length, record->leftID, record->rightID, record->cost, record->featureOffset});
        }
    }
    return found;
}

// Filters the prefix search by length. If both KANJI and KANJINUMERIC are keys, a search for the
// longer one also finds the shorter, which the length test drops.
std::vector<JapaneseMecabLexicon::Entry>
JapaneseMecabLexicon::entriesForExactKey(std::string_view key) const {
    std::vector<Entry> exact;
    for (Entry& entry : entries(key, 0)) {
        if (entry.byteLength == key.size()) {
            exact.push_back(std::move(entry));
        }
    }
    return exact;
}

JapaneseMecabLexicon::Feature JapaneseMecabLexicon::feature(std::int64_t offset) const {
    if (offset < 0 || static_cast<std::uint64_t>(offset) >= featuresLength_) {
        return {};
    }
    std::string_view text = data_.bytes().substr(featuresOffset_ + static_cast<std::size_t>(offset),
                                                 featuresLength_ - static_cast<std::size_t>(offset));
    // Strings follow one another in the section, so the text is cut at its zero byte; without one
    // it runs to the end of the section.
    text = text.substr(0, text.find('\0'));
    std::string_view fields[3];
    // "a,b,c,d" gives a, b and c and ignores the rest. "a,*" stops after the second field, leaving
    // the third as an empty view.
    for (std::string_view& field : fields) {
        const std::size_t comma = text.find(',');
        field = text.substr(0, comma);
        if (comma == std::string_view::npos) {
            text = {};
            break;
        }
        text.remove_prefix(comma + 1);
    }
    return {featureField(fields[0]), featureField(fields[1]), featureField(fields[2])};
}

} // namespace sonqua
