#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// The polyphonic characters the g2pW model decides and the bopomofo readings each may take, from
// "POLYPHONIC_CHARS.txt". Label i (the readings sorted by code point) is class i of the model's logits.
// An immutable value, shared freely once built.
class MandarinPolyphoneCatalog {
public:
    // "POLYPHONIC_CHARS.txt parse error: <message>".
    class LoadError : public platform::Error {
    public:
        static LoadError malformed(const std::string& message);
        const std::string& message() const { return message_; }

    private:
        LoadError(std::string message, const std::string& description)
            : platform::Error(description), message_(std::move(message)) {}
        std::string message_;
    };

    // Lines end at CR or LF; each, trimmed of spaces and tabs, is empty, a "#" comment or
    // "<hanzi><tab or space><reading>" (the reading is the trimmed rest, so it may hold spaces).
    // Throws LoadError for the first malformed line. An empty text gives an empty catalog.
    explicit MandarinPolyphoneCatalog(std::string_view text);
    // The file of at most 16 MiB; throws platform::FileError when it cannot be read or is not UTF-8.
    static MandarinPolyphoneCatalog load(const std::filesystem::path& file);

    // Every character once, in order of first appearance.
    const std::vector<std::string>& chars() const { return chars_; }
    // Every distinct reading once, sorted by code point; a reading's index is its label id.
    const std::vector<std::string>& labels() const { return labels_; }
    // A character's label ids in the order its readings first appear, each once.
    const std::unordered_map<std::string, std::vector<int>>& candidatesByChar() const {
        return candidatesByChar_;
    }
    const std::unordered_map<std::string, int>& charIndex() const { return charIndex_; }

    // Null for a character that is not polyphonic.
    const std::vector<int>* candidates(const std::string& character) const;
    // None for an id outside the labels.
    std::optional<std::string> bopomofo(int label) const;
    std::optional<std::string> bopomofoDigitForm(int label) const;
    // A final tone mark (ˊ ˇ ˋ ˙) becomes its digit 2-5; a reading without one is first tone and gets
    // "1". The empty reading stays empty.
    static std::string toneDigitForm(std::string_view reading);

private:
    std::vector<std::string> chars_;
    std::vector<std::string> labels_;
    std::unordered_map<std::string, std::vector<int>> candidatesByChar_;
    std::unordered_map<std::string, int> charIndex_;
};

} // namespace sonqua
