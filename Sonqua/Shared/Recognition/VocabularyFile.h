#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Sonqua/Shared/Recognition/Vocabulary.h"

// Reading the vocabulary JSON file that comes with a model set. The file is downloaded, so it is
// untrusted: its size and its token ids are bounded before anything is built from it.
namespace sonqua::VocabularyFile {

// Real vocabularies are a few hundred kilobytes.
inline constexpr std::uintmax_t maxFileBytes = std::uintmax_t{16} << 20;
// Far above any model's vocabulary; ids beyond it could never be emitted.
inline constexpr std::int64_t maxTokenId = (std::int64_t{1} << 20) - 1;

// A vocabulary key as a token id: an optional "+" or "-", then decimal digits only, within the
// range of a 64-bit integer. Nothing for any other text.
std::optional<std::int64_t> decimalId(std::string_view key);

// The whole file. Throws platform::FileError when it cannot be read or is larger than maxFileBytes.
std::string read(const std::filesystem::path& file);

// A JSON array of strings (the piece of id i at position i) or an object of strings keyed by
// decimal ids (optional sign, digits only; other keys and ids outside 0 to maxTokenId are skipped).
// Nothing for any other shape or a longer array; throws nlohmann::json::exception for text that is
// not JSON.
std::optional<Vocabulary> parse(std::string_view text);

// read() and parse() of `file`, for the families whose vocabulary is an array or an object of pieces.
// Throws platform::FileError as read() does, and ASRError.processingFailed "Failed to parse <file name>
// (expected array or dict)" for anything parse() does not take, text that is not JSON included.
Vocabulary readArrayOrDict(const std::filesystem::path& file);

// Fits the fetched bytes for writing: throws platform::FileError when they are larger than a
// vocabulary file can be.
void checkSize(std::string_view bytes, std::string_view name);

} // namespace sonqua::VocabularyFile
