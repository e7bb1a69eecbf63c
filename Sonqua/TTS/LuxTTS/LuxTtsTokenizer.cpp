/*
 * Turns phoneme text or ready-made tokens into integer ids through a table read once from a
 * tab-separated file. The constructor does the fallible work: it reads and checks the whole file,
 * fills the map and takes the pad id from it, and a throw at any point leaves no object behind.
 * Both lookups are const and only read that map. Text is matched one Unicode scalar at a time, so
 * a token made of several scalars can be reached only through the overload taking whole strings.
 */
#include "Sonqua/TTS/LuxTTS/LuxTtsTokenizer.h"

#include <set>

#include "Platform/Foundation/Ascii.h"
#include "Platform/Foundation/File.h"
#include "Platform/Foundation/Utf8.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsError.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsLines.h"

namespace sonqua {

namespace {

const AppLogger& tokenizerLogger() {
    static const AppLogger logger("LuxTtsTokenizer");
    return logger;
}

std::string readTokensText(const std::filesystem::path& tokensFile) {
    std::string text;
    try {
        text = platform::readFile(tokensFile);
    } catch (const platform::FileError& error) {
        // Its description is already "cannot read <path>: <reason>".
        throw LuxTtsError::tokenizerFailed(error.description());
    }
    if (!platform::isValidUtf8(text)) {
        throw LuxTtsError::tokenizerFailed("cannot read " + tokensFile.string() +
                                           ": the file is not UTF-8 text");
    }
    return text;
}

} // namespace

LuxTtsTokenizer::LuxTtsTokenizer(const std::filesystem::path& tokensFile) {
    // Held in a local so that views into the text stay valid while the loop runs.
    const std::string text = readTokensText(tokensFile);
    for (const std::string_view line : luxTtsLines(text)) {
        // The first tab splits the line: "a", a tab and "7" give token "a" and id 7. A line
        // without a tab, an empty one included, yields no id and is rejected below.
        const std::size_t tab = line.find('\t');
        const auto id =
            tab == std::string_view::npos ? std::nullopt : platform::decimalInteger(line.substr(tab + 1));
        if (!id) {
            throw LuxTtsError::tokenizerFailed("malformed tokens.txt line: " + std::string(line));
        }
        std::string token(line.substr(0, tab));
        // Checked before inserting, because emplace would silently keep the first id.
        if (tokenToId_.contains(token)) {
            throw LuxTtsError::tokenizerFailed("duplicate token: " + token);
        }
        tokenToId_.emplace(std::move(token), *id);
    }
    const auto pad = tokenToId_.find("_");
    if (pad == tokenToId_.end()) {
        throw LuxTtsError::tokenizerFailed("tokens.txt has no pad token '_'");
    }
    padId_ = pad->second;
}

std::vector<std::int64_t> LuxTtsTokenizer::tokenIds(std::string_view phonemes) const {
    std::vector<std::int64_t> ids;
    // A scalar takes at least one UTF-8 byte, so the byte count is enough room.
    ids.reserve(phonemes.size());
    // Sorted by their UTF-8 bytes, which is the order of their scalar values.
    std::set<std::string> unknown;
    std::string scalar;
    for (const char32_t codePoint : platform::codePoints(phonemes)) {
        scalar.clear();
        platform::appendUtf8(scalar, codePoint);
        const auto found = tokenToId_.find(scalar);
        if (found != tokenToId_.end()) {
            ids.push_back(found->second);
        } else {
            unknown.insert(scalar);
        }
    }
    if (!unknown.empty()) {
        std::string names;
        for (const std::string& name : unknown) {
            names += names.empty() ? name : " " + name;
        }
        tokenizerLogger().warning("Skipped OOV phoneme tokens: " + names);
    }
    return ids;
}

std::vector<std::int64_t> LuxTtsTokenizer::tokenIds(const std::vector<std::string>& tokens) const {
    std::vector<std::int64_t> ids;
    ids.reserve(tokens.size());
    for (const std::string& token : tokens) {
        const auto found = tokenToId_.find(token);
        if (found != tokenToId_.end()) {
            ids.push_back(found->second);
        }
    }
    return ids;
}

} // namespace sonqua
