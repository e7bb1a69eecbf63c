/*
 * Turns a size-limited JSON file into a map from token id to piece. readArrayOrDict runs the
 * chain: read loads the bytes under the size cap, parse accepts an array or an object, and a
 * failed parse becomes an ASRError. For objects, decimalId decides which keys count as ids.
 * checkSize applies the same cap to bytes already in memory.
 */
#include "Sonqua/Shared/Recognition/VocabularyFile.h"

#include <charconv>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/File.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua::VocabularyFile {

namespace {

// A value nested inside an element: the file cannot be a vocabulary, so parsing stops at once
// instead of building a deep document.
struct NestedValue {};

} // namespace

std::optional<std::int64_t> decimalId(std::string_view key) {
    if (key.starts_with('+') || key.starts_with('-')) {
        if (key.size() == 1) {
            return std::nullopt;
        }
    } else if (key.empty()) {
        return std::nullopt;
    }
    const bool negative = key.starts_with('-');
    // One sign at most is dropped: "+-5" leaves "-5", which the digit test below refuses.
    const std::string_view digits = key.substr(key.starts_with('+') || negative ? 1 : 0);
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::int64_t magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    // The magnitude was parsed without a sign, so negating it cannot overflow.
    return negative ? -magnitude : magnitude;
}

std::string read(const std::filesystem::path& file) {
    return platform::readFile(file, maxFileBytes);
}

std::optional<Vocabulary> parse(std::string_view text) {
    nlohmann::json document;
    try {
        document =
            nlohmann::json::parse(text, [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
                // The outermost container reports depth 0, so depth 1 means a container inside it:
                // ["a", ["b"]] stops at the second bracket.
                if (depth >= 1 && (event == nlohmann::json::parse_event_t::object_start ||
                                   event == nlohmann::json::parse_event_t::array_start)) {
                    throw NestedValue{};
                }
                return true;
            });
    } catch (const NestedValue&) {
        return std::nullopt;
    }
    Vocabulary vocabulary;
    if (document.is_array()) {
        // Ids start at 0, so maxTokenId + 1 = 1048576 pieces still fit.
        if (document.size() > static_cast<std::size_t>(maxTokenId) + 1) {
            return std::nullopt;
        }
        int id = 0;
        for (const auto& piece : document) {
            if (!piece.is_string()) {
                return std::nullopt;
            }
            vocabulary.emplace(id++, piece.get<std::string>());
        }
        return vocabulary;
    }
    if (document.is_object()) {
        for (const auto& [key, piece] : document.items()) {
            // Checked before the key, so a non-string value rejects the whole object even under a
            // key that would be skipped.
            if (!piece.is_string()) {
                return std::nullopt;
            }
            const auto id = decimalId(key);
            if (id && *id >= 0 && *id <= maxTokenId) {
                // "+7", "007" and "7" all give id 7. The last assignment wins, and the object
                // iterates in sorted key order, so "7" is kept.
                vocabulary[static_cast<int>(*id)] = piece.get<std::string>();
            }
        }
        return vocabulary;
    }
    return std::nullopt;
}

Vocabulary readArrayOrDict(const std::filesystem::path& file) {
    // Kept outside the try block so that a FileError reaches the caller unchanged.
    const std::string text = read(file);
    std::optional<Vocabulary> vocabulary;
    try {
        vocabulary = parse(text);
    } catch (const nlohmann::json::exception&) {
    }
    // An empty array or object passes as a vocabulary without entries.
    if (!vocabulary) {
        throw ASRError::processingFailed("Failed to parse " + file.filename().string() +
                                         " (expected array or dict)");
    }
    return std::move(*vocabulary);
}

void checkSize(std::string_view bytes, std::string_view name) {
    if (bytes.size() > maxFileBytes) {
        throw platform::FileError(fmt::format("The fetched {} is larger than {} bytes", name, maxFileBytes));
    }
}

} // namespace sonqua::VocabularyFile
