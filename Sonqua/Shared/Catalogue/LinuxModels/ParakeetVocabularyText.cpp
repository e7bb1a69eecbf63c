/*
 * Turns the downloaded vocabulary text into checked pieces, then into one of two JSON files. The
 * reader sorts the lines into slots by id and accepts the result only when the slots are complete
 * and the blank sits last. Both conversions go through it before they build any JSON, so a
 * rejected text never reaches the destination. They differ only in the JSON shape and share the
 * step that serializes and writes it.
 */
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetVocabularyText.h"

#include <charconv>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/AtomicFile.h"
#include "Sonqua/Shared/Recognition/AsrModelsError.h"
#include "Sonqua/Shared/Recognition/VocabularyFile.h"

namespace sonqua {

Vocabulary ParakeetVocabularyText::read(const std::filesystem::path& file, std::size_t tokenCount) {
    const std::string name = file.filename().string();
    const auto fail = [&](const std::string& problem) {
        return AsrModelsError::loadingFailed(fmt::format("Vocabulary {}: {}", name, problem));
    };
    const std::string text = VocabularyFile::read(file);
    // One slot per id, so the lines may come in any order. An empty slot means the id has not been
    // seen, which is how duplicates and gaps are told apart from real pieces.
    std::vector<std::optional<std::string>> pieces(tokenCount);
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string_view line(text.data() + start, end - start);
        // For a last line without a newline, end is the text's size, so start lands past it and
        // the loop stops.
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            continue;
        }
        // Pieces hold no plain space (a word's start is U+2581), so the id follows the last one.
        const std::size_t space = line.rfind(' ');
        // A space at position 0 would leave an empty piece, so " 12" is refused just like a line
        // with no space.
        if (space == std::string_view::npos || space == 0) {
            throw fail(fmt::format("line {} is not \"<piece> <id>\"", lineNumber));
        }
        const std::string_view digits = line.substr(space + 1);
        std::size_t id = 0;
        const auto [rest, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
        // from_chars stops at the first character that is no digit: "12x" parses as 12 but leaves
        // rest at the "x". Comparing rest with the end refuses such a line, and error covers a
        // number too large for size_t.
        if (digits.empty() || error != std::errc() || rest != digits.data() + digits.size()) {
            throw fail(fmt::format("line {} has no token id", lineNumber));
        }
        // Must come before the slot is looked up, since id indexes the vector directly.
        if (id >= tokenCount) {
            throw fail(fmt::format("token id {} on line {} is beyond the model's {} tokens", id, lineNumber,
                                   tokenCount));
        }
        if (pieces[id]) {
            throw fail(fmt::format("token id {} is given twice (line {})", id, lineNumber));
        }
        pieces[id] = std::string(line.substr(0, space));
    }
    for (std::size_t id = 0; id < tokenCount; ++id) {
        if (!pieces[id]) {
            throw fail(fmt::format("token id {} is missing", id));
        }
    }
    if (tokenCount == 0 || *pieces[tokenCount - 1] != blankPiece) {
        throw fail(fmt::format("the last token id {} is not \"{}\"", tokenCount - 1, blankPiece));
    }
    Vocabulary vocabulary;
    // Stops one short of the blank: with 5 tokens, ids 0 to 3 are kept and 4 is dropped.
    for (std::size_t id = 0; id + 1 < tokenCount; ++id) {
        if (*pieces[id] == blankPiece) {
            throw fail(fmt::format("token id {} is a second \"{}\"", id, blankPiece));
        }
        vocabulary.emplace(static_cast<int>(id), std::move(*pieces[id]));
    }
    return vocabulary;
}

namespace {

void writeVocabulary(const std::filesystem::path& file, const nlohmann::json& document,
                     const std::filesystem::path& destination) {
    std::string contents;
    try {
        // dump() throws on invalid UTF-8, which read() does not look for. Serializing before the
        // write keeps such a text from touching the destination.
        contents = document.dump();
    } catch (const nlohmann::json::exception&) {
        throw AsrModelsError::loadingFailed(
            fmt::format("Vocabulary {}: a piece is not UTF-8 text", file.filename().string()));
    }
    platform::writeFileAtomically(destination, contents);
}

} // namespace

void ParakeetVocabularyText::convert(const std::filesystem::path& file, std::size_t tokenCount,
                                     const std::filesystem::path& destination) {
    const Vocabulary vocabulary = read(file, tokenCount);
    nlohmann::json pieces = nlohmann::json::array();
    // The ids run from 0 without gaps, so size() bounds them and at() finds each one.
    for (std::size_t id = 0; id < vocabulary.size(); ++id) {
        pieces.push_back(vocabulary.at(static_cast<int>(id)));
    }
    writeVocabulary(file, pieces, destination);
}

void ParakeetVocabularyText::convertToIdObject(const std::filesystem::path& file, std::size_t tokenCount,
                                               const std::filesystem::path& destination) {
    const Vocabulary vocabulary = read(file, tokenCount);
    nlohmann::json pieces = nlohmann::json::object();
    for (std::size_t id = 0; id < vocabulary.size(); ++id) {
        // The key has to be a string. The default JSON object sorts its keys as text, so "10" is
        // written before "2".
        pieces[std::to_string(id)] = vocabulary.at(static_cast<int>(id));
    }
    writeVocabulary(file, pieces, destination);
}

} // namespace sonqua
