#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "Platform/Foundation/Error.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsConstantsBundle.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsVoiceData.h"

namespace sonqua {

// Reads a downloaded language pack's "constants_bin" folder: the raw little-endian float constants,
// the tokenizer and the voices stored as safetensors key/value-cache snapshots. Every size, count,
// offset and shape is checked against the bytes there; nothing is cached, so each call reads the
// files again. File-system errors other than a missing file pass through as platform::FileError.
namespace PocketTtsConstantsLoader {

class LoadError : public platform::Error {
public:
    enum class Case { fileNotFound, invalidSize, malformed, tokenizerLoadFailed };
    using enum Case;

    LoadError(Case kind, std::string text, std::int64_t expected = 0, std::int64_t actual = 0);

    Case kind() const { return kind_; }
    // What failed; for a voice file it starts with the voice's name + ".safetensors: ".
    const std::string& text() const { return text_; }
    // The two values an invalidSize check compared; 0 for the other cases.
    std::int64_t expected() const { return expected_; }
    std::int64_t actual() const { return actual_; }

private:
    Case kind_;
    std::string text_;
    std::int64_t expected_;
    std::int64_t actual_;
};

// The constants of the pack folder (the one holding "constants_bin"). Throws LoadError.
PocketTtsConstantsBundle load(const std::filesystem::path& packFolder);

// The named voice's snapshot from constants_bin/<name>.safetensors, where the name keeps only its
// letters, numbers and "_" ("../x" reads x.safetensors). Throws LoadError.
PocketTtsVoiceData loadVoice(std::string_view name, const std::filesystem::path& packFolder);
// The same for a voice file anywhere, `name` (sanitized) naming it in errors. Throws LoadError.
PocketTtsVoiceData loadVoiceFile(const std::filesystem::path& file, std::string_view name);

// The letters, numbers and "_" of a voice name, character by character: what names its file.
std::string sanitizedVoiceName(std::string_view name);

} // namespace PocketTtsConstantsLoader

} // namespace sonqua
