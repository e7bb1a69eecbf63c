#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// The log probabilities of the jieba segmenter's four-state hidden Markov model (begin, middle, end,
// single; JiebaHmmState is the index into every row), read from "jieba_hmm_start.bin",
// "jieba_hmm_trans.bin" and "jieba_hmm_emit.bin": headerless little-endian float32 values, widened to
// double. An immutable value once built.
class MandarinJiebaHmmTables {
public:
    class LoadError : public platform::Error {
    public:
        enum class Case { truncated, wrongSize };

        // "Jieba HMM table <what> is truncated"
        static LoadError truncated(const std::string& what);
        // "Jieba HMM table <table> has size <actual> bytes, expected <expected>"
        static LoadError wrongSize(const std::string& table, std::uint64_t expected, std::uint64_t actual);

        Case errorCase() const { return case_; }

    private:
        LoadError(Case errorCase, const std::string& description)
            : platform::Error(description), case_(errorCase) {}

        Case case_;
    };

    // One value per state.
    using Row = std::array<double, 4>;

    // Characters are looked up by view, without building a string per lookup.
    struct CharacterHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view character) const noexcept {
            return std::hash<std::string_view>{}(character);
        }
    };
    // Character (one grapheme cluster) to its emission row.
    using Emissions = std::unordered_map<std::string, Row, CharacterHash, std::equal_to<>>;

    // The emission log probability of every state of a character the table lacks.
    static constexpr double unknownCharLogProb = -3.14e38;

    // The three files' bytes: start exactly 16 bytes, trans exactly 64 (row-major, from-state rows),
    // emit records of 20 bytes (a Unicode scalar, then the four values; a later record of a scalar
    // replaces an earlier one). Throws LoadError for the first fault, in that order.
    MandarinJiebaHmmTables(std::string_view startData, std::string_view transData, std::string_view emitData);
    // Throws std::invalid_argument unless there are 4 start values, 4 rows of 4 transition values and
    // 4 values for every key of `emit`, each key one grapheme cluster.
    MandarinJiebaHmmTables(const std::vector<double>& start, const std::vector<std::vector<double>>& trans,
                           const std::unordered_map<std::string, std::vector<double>>& emit);

    // Reads the three files of `directory` in that order, the start and transition files only when
    // they have their exact sizes and the emission file up to 64 MiB, then decodes them as above. A
    // file that cannot be read throws platform::FileError and the later ones are not read.
    static MandarinJiebaHmmTables load(const std::filesystem::path& directory);

    // The checks load makes of one of the three files, chosen by its name, with load's errors; a file
    // of another name is not checked.
    static void validateFile(const std::filesystem::path& file);

    struct Encoded {
        std::string start;
        std::string trans;
        std::string emit;
    };
    // The three files' bytes from these values, narrowed to float32; emission records sorted by the
    // first scalar of their character.
    Encoded encoded() const;

    const Row& start() const { return start_; }
    // Row: the state moved from; column: the state moved to.
    const std::array<Row, 4>& trans() const { return trans_; }
    const Emissions& emit() const { return emit_; }

private:
    Row start_{};
    std::array<Row, 4> trans_{};
    Emissions emit_;
};

} // namespace sonqua
