#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/MappedFile.h"

namespace sonqua {

// One compiled MeCab lexicon ("sys.dic" or "unk.dic"), read in place from its mapped bytes: a 72-byte
// little-endian header, a double array over the keys' UTF-8 bytes, 16-byte token records and
// zero-terminated feature strings. Nothing is decoded until it is asked for. Immutable and move-only;
// any thread may read it.
class JapaneseMecabLexicon {
public:
    static constexpr std::size_t headerSize = 72;
    static constexpr std::uint32_t formatVersion = 102;

    struct Unit {
        std::int32_t base = 0;
        std::uint32_t check = 0;
    };

    struct Token {
        std::int64_t leftID = 0;
        std::int64_t rightID = 0;
        std::int64_t cost = 0;
        std::int64_t featureOffset = 0;
    };

    // A key found by the double array: its value and its length in bytes.
    struct Match {
        std::int64_t value = 0;
        std::size_t length = 0;

        bool operator==(const Match&) const = default;
    };

    // A token of a matched key.
    struct Entry {
        std::size_t byteLength = 0;
        std::int64_t leftID = 0;
        std::int64_t rightID = 0;
        std::int64_t cost = 0;
        std::int64_t featureOffset = 0;

        bool operator==(const Entry&) const = default;
    };

    // The first three comma-separated fields of a feature string; a field of exactly "*" and a missing
    // one are empty. The second is read as the pronunciation, the third as the kana reading.
    struct Feature {
        std::string first;
        std::string pron;
        std::string kana;

        bool operator==(const Feature&) const = default;
    };

    // Reads and checks the file; messages name it by its file name. Throws platform::FileError when it
    // cannot be read, KokoroAneError (modelNotLoaded) when it is malformed.
    explicit JapaneseMecabLexicon(const std::filesystem::path& file);

    // The header checks, in order: "MeCab dictionary <name> is truncated", "... has version <v>, expected
    // 102", "... has an empty section" (a zero count or size, or a section of partial units or records),
    // "... is <size> bytes, header implies <72 + sections>" (added in 64 bits, so no sum wraps).
    static void validate(std::string_view bytes, const std::string& name);

    // None past the array.
    std::optional<Unit> unit(std::size_t index) const;
    // None past the records.
    std::optional<Token> token(std::size_t index) const;

    // Every key that is a prefix of `key` from byte `from`, shortest first; a walk that leaves the
    // array keeps what it found.
    std::vector<Match> commonPrefixSearch(std::string_view key, std::size_t from) const;
    // The tokens of those keys, in match then record order; records past the end are skipped.
    std::vector<Entry> entries(std::string_view text, std::size_t from) const;
    // The tokens of exactly `key`.
    std::vector<Entry> entriesForExactKey(std::string_view key) const;
    // The fields at an offset of the feature section; empty fields at or past its end. Ill-formed
    // UTF-8 becomes U+FFFD.
    Feature feature(std::int64_t offset) const;

    std::size_t unitCount() const { return unitCount_; }
    std::size_t tokenCount() const { return tokenCount_; }
    std::size_t featuresLength() const { return featuresLength_; }
    std::int64_t leftSize() const { return leftSize_; }
    std::int64_t rightSize() const { return rightSize_; }

private:
    platform::MappedFile data_;
    std::size_t unitCount_ = 0;
    std::size_t tokensOffset_ = 0;
    std::size_t tokenCount_ = 0;
    std::size_t featuresOffset_ = 0;
    std::size_t featuresLength_ = 0;
    std::int64_t leftSize_ = 0;
    std::int64_t rightSize_ = 0;
};

} // namespace sonqua
